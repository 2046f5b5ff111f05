# The processing chain with only the JUCE modules it needs (juce_dsp and those under it: no GUI, no message thread,
# no X11), for plug-ins not built on JUCE's processor. The VST3 plug-in compiles the same source into its own shared
# code, which carries the rest of JUCE.
add_library(hushling_chain STATIC source/ProcessingChain.cpp)
target_include_directories(hushling_chain PUBLIC source)

target_compile_definitions(hushling_chain PUBLIC
    JUCE_USE_CURL=0
    # A plug-in inside a sound server has no business printing to its log.
    JUCE_DISABLE_JUCE_VERSION_PRINTING=1
    # The chain reads no audio files.
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0)

target_link_libraries(hushling_chain
    PRIVATE
        juce::juce_dsp
    PUBLIC
        hushling_engine
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)
