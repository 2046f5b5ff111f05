# GoogleTest executables registered with CTest. A JUCE assertion or a leak report only prints, so CTest is told
# to treat either line in a test's output as a failure.
find_package(GTest REQUIRED)
include(GoogleTest)

# One regular expression, not a list: gtest_discover_tests flattens its properties into one list.
set(HUSHLING_TEST_FAILURE_PATTERNS "JUCE Assertion failure|Leaked objects detected")

# The Windows build's tests run under Wine and carry the label windows.
if(WIN32)
    set(HUSHLING_PLATFORM_TEST_LABEL windows)
endif()

# hushling_add_gtest(target [LABELS label...])
function(hushling_add_gtest target)
    cmake_parse_arguments(PARSE_ARGV 1 TEST "" "" "LABELS")

    # Every Wine process pays Wine's start-up: under Wine a program runs all its cases as one test.
    if(WIN32)
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES
            FAIL_REGULAR_EXPRESSION "${HUSHLING_TEST_FAILURE_PATTERNS}"
            TIMEOUT 900
            LABELS "${HUSHLING_PLATFORM_TEST_LABEL};${TEST_LABELS}")
        return()
    endif()

    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES
            FAIL_REGULAR_EXPRESSION "${HUSHLING_TEST_FAILURE_PATTERNS}"
            TIMEOUT 300
            LABELS "${TEST_LABELS}")
endfunction()
