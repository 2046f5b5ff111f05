# A sanitizer build instruments everything, JUCE included, so that the hosted bundle and the tests agree.
if(HUSHLING_SANITIZER STREQUAL "address")
    # JUCE's FLAC writer shifts negative samples left: defined since C++20 and on every compiler we build with,
    # and not ours to change.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize=shift-base -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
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
