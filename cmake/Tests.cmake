# GoogleTest executables registered with CTest. A JUCE assertion or a leak report only prints, so CTest is told
# to treat either line in a test's output as a failure.
find_package(GTest REQUIRED)
include(GoogleTest)

# One regular expression, not a list: gtest_discover_tests flattens its properties into one list.
set(HUSHLING_TEST_FAILURE_PATTERNS "JUCE Assertion failure|Leaked objects detected")

# hushling_add_gtest(target [LABELS label...])
function(hushling_add_gtest target)
    cmake_parse_arguments(PARSE_ARGV 1 TEST "" "" "LABELS")
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES
            FAIL_REGULAR_EXPRESSION "${HUSHLING_TEST_FAILURE_PATTERNS}"
            TIMEOUT 300
            LABELS "${TEST_LABELS}")
endfunction()
