# JUCE 7.0.5's VST3 wrapper copies a std::vector on every process() call (juce_VST3Common.h,
# `const auto mapping = map[busIndex];`), which allocates on the host's audio thread. The wrapper's
# translation unit gets a corrected copy of that one header, found ahead of the system's JUCE tree;
# the system's files stay untouched. The build stops if the line is not where it was, so a JUCE update
# is noticed and this fix is reviewed or dropped.
set(vst3CommonHeader "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")
set(vst3Overlay "${CMAKE_BINARY_DIR}/juce-overlay")
set(allocatingLine "const auto mapping = map[busIndex];")

file(READ "${vst3CommonHeader}" vst3Common)
string(FIND "${vst3Common}" "${allocatingLine}" allocatingLineAt)

if(allocatingLineAt EQUAL -1)
    message(FATAL_ERROR "juce_VST3Common.h no longer holds '${allocatingLine}': review cmake/Vst3WrapperFix.cmake")
endif()

string(REPLACE "${allocatingLine}" "const auto& mapping = map[busIndex];" vst3Common "${vst3Common}")
file(CONFIGURE OUTPUT "${vst3Overlay}/juce_audio_processors/format_types/juce_VST3Common.h"
     CONTENT "${vst3Common}" @ONLY)

target_include_directories(Hushling_VST3 BEFORE PRIVATE "${vst3Overlay}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${vst3CommonHeader}")
