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

# JUCE 7.0.5's VST3 factory lists two classes, each reporting the SDK version JUCE bundles ("VST 3.7.2"), and no
# compatibility class, through which today's hosts learn which older plug-in classes a plug-in replaces. The
# wrapper's translation unit is compiled from a corrected copy instead: every class reports "VST 3.7.12", and a third
# class (source/vst3/PluginCompatibility.h) answers that our audio module class replaces none. Every text the copy
# changes must stand in JUCE's file exactly as often as expected, so a JUCE update stops the build.
function(hushling_replace_checked contentVariable expectedCount from to)
    set(content "${${contentVariable}}")
    string(REPLACE "${from}" "" without "${content}")
    string(LENGTH "${content}" contentLength)
    string(LENGTH "${without}" withoutLength)
    string(LENGTH "${from}" fromLength)
    math(EXPR count "(${contentLength} - ${withoutLength}) / ${fromLength}")

    if(NOT count EQUAL expectedCount)
        message(FATAL_ERROR "juce_VST3_Wrapper.cpp holds '${from}' ${count} times, not ${expectedCount}: "
                            "review cmake/Vst3WrapperFix.cmake")
    endif()

    string(REPLACE "${from}" "${to}" content "${content}")
    set(${contentVariable} "${content}" PARENT_SCOPE)
endfunction()

set(vst3WrapperUnit "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
set(vst3Wrapper "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
set(vst3WrapperCopy "${vst3Overlay}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
file(READ "${vst3Wrapper}" wrapper)

# The copy lives elsewhere, so its includes relative to JUCE's folder name the module instead.
hushling_replace_checked(wrapper 5 "#include \"../utility/" "#include \"juce_audio_plugin_client/utility/")
hushling_replace_checked(wrapper 1 "} // namespace juce" "} // namespace juce\n\n#include \"vst3/PluginCompatibility.h\"")
hushling_replace_checked(wrapper 3 "kVstVersionString);" "vst3SdkVersion);")
set(registerController "globalFactory->registerClass (controllerClass, createControllerInstance);")
set(registerCompatibility "globalFactory->registerClass (PluginCompatibility::classInfo(), PluginCompatibility::create);")
hushling_replace_checked(wrapper 1 "${registerController}" "${registerController}\n        ${registerCompatibility}")

# Written through a staging file so that an unchanged copy keeps its time stamp and is not compiled again.
file(WRITE "${CMAKE_BINARY_DIR}/juce-overlay-staging/juce_VST3_Wrapper.cpp" "${wrapper}")
configure_file("${CMAKE_BINARY_DIR}/juce-overlay-staging/juce_VST3_Wrapper.cpp" "${vst3WrapperCopy}" COPYONLY)

get_target_property(vst3ClientSources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FIND vst3ClientSources "${vst3WrapperUnit}" vst3WrapperUnitAt)

if(vst3WrapperUnitAt EQUAL -1)
    message(FATAL_ERROR "JUCE's VST3 client no longer compiles ${vst3WrapperUnit}: review cmake/Vst3WrapperFix.cmake")
endif()

list(REMOVE_AT vst3ClientSources ${vst3WrapperUnitAt})
list(APPEND vst3ClientSources "${vst3WrapperCopy}")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${vst3ClientSources})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${vst3Wrapper}")
