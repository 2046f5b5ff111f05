# A sanitizer build instruments everything, JUCE included, so that the hosted bundle and the tests agree.
if(HUSHLING_SANITIZER STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(HUSHLING_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT HUSHLING_SANITIZER STREQUAL "")
    message(FATAL_ERROR "HUSHLING_SANITIZER must be address, thread or empty, not '${HUSHLING_SANITIZER}'")
endif()

# Fuzz targets need coverage instrumentation in everything they reach, JUCE included.
if(HUSHLING_BUILD_FUZZERS)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
