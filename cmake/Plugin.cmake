# The plug-in: its identity as hosts see it, its sources and the JUCE modules it is built from.
juce_add_plugin(Hushling
    PRODUCT_NAME "Hushling Noise Suppressor"
    COMPANY_NAME "Quellwave"
    COMPANY_WEBSITE "https://www.quellwave.com"
    COMPANY_EMAIL "support@quellwave.com"
    BUNDLE_ID com.quellwave.hushling
    PLUGIN_MANUFACTURER_CODE Qwav
    PLUGIN_CODE Hlng
    VERSION 1.3.0
    FORMATS VST3
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_sources(Hushling PRIVATE
    source/Parameters.cpp
    source/PluginEditor.cpp
    source/PluginProcessor.cpp
    source/ProcessingChain.cpp
    source/StateFrame.cpp)

target_include_directories(Hushling PUBLIC source)

target_compile_definitions(Hushling PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    # The plug-in reads no audio files.
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    # Class IDs come from our own two codes: the plug-in replaces no older one.
    JUCE_VST3_CAN_REPLACE_VST2=0)

target_link_libraries(Hushling
    PRIVATE
        juce::juce_audio_processors
        juce::juce_dsp
        hushling_engine
        hushling::image_codecs
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

include(cmake/Resources.cmake)

# Where the built bundle lands, for the tools and tests that load it as a host would.
set(HUSHLING_VST3_BUNDLE "$<GENEX_EVAL:$<TARGET_PROPERTY:Hushling_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
include(cmake/Vst3WrapperFix.cmake)

# An instrumented bundle takes the sanitizer runtime from the host process that loads it (clang links that runtime
# into executables only), so in sanitizer builds its symbols are left for the host to provide.
if(NOT HUSHLING_SANITIZER STREQUAL "" AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_link_options(Hushling_VST3 PRIVATE -Wl,-z,undefs)
endif()
