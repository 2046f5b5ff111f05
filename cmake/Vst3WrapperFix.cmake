# Fixes to JUCE 7.0.5's VST3 binding. Each is a patch in cmake/juce-patches/, applied at configure time to a copy of
# the JUCE file in the build tree, which the plug-in's wrapper finds ahead of the system's JUCE; the system's files
# stay untouched. A patch must apply exactly (no fuzz), so a JUCE update stops the build until each fix is reviewed
# or dropped.
#
# juce_VST3Common.h:
# - the wrapper copied a std::vector on every process() call, allocating on the host's audio thread;
# - a host that processes with more channels than the layout it was left with after a refused proposal (Ardour on a
#   mono track with strict I/O) got silence: the layout's channels are now processed, and a mono result is written
#   to every host channel of its bus.
#
# juce_VST3_Wrapper.cpp (the plug-in's VST3 translation unit is compiled from the copy instead of JUCE's):
# - the factory lists a third class, the compatibility class of source/vst3/PluginCompatibility.h, which tells hosts
#   through IPluginCompatibility that our audio module class replaces no older class;
# - every class reports SDK "VST 3.7.12", not the "VST 3.7.2" of the SDK that JUCE bundles;
# - the copy's includes of its neighbours in JUCE's folder name the module instead.
#
# juce_LinuxMessageThread.h: the plug-in's message thread no longer opens the X display as the module loads; JUCE
# opens it when the plug-in's window is first made. A host that never shows the window (a command-line render, a
# headless export) then never depends on an X server, which could go away and take the host's process with it.
# When the last instance goes, the thread that stops the message thread takes over its role, as it does when a host's
# run loop takes over: JUCE's shutdown then runs on the message thread, instead of asserting (in a Debug build) that
# its caches die on a foreign thread while a message thread that no longer exists is named as theirs.
set(juceOverlay "${CMAKE_BINARY_DIR}/juce-overlay")

function(hushling_patch_juce_file relativePath)
    set(original "${JUCE_MODULES_DIR}/${relativePath}")
    cmake_path(GET relativePath FILENAME fileName)
    set(fix "${CMAKE_CURRENT_SOURCE_DIR}/cmake/juce-patches/${fileName}.patch")
    set(patched "${juceOverlay}/${relativePath}")
    cmake_path(GET patched PARENT_PATH patchedDirectory)
    file(MAKE_DIRECTORY "${patchedDirectory}")

    execute_process(
        COMMAND patch --batch --fuzz=0 --silent --reject-file=- "--output=${patched}.new" "${original}" "${fix}"
        RESULT_VARIABLE failed
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)

    if(failed)
        message(FATAL_ERROR "cmake/juce-patches/${fileName}.patch no longer applies to ${original}:\n${output}"
                            "Review the fix against this JUCE release.")
    endif()

    # Copied only when changed, so that configuring again recompiles nothing.
    file(COPY_FILE "${patched}.new" "${patched}" ONLY_IF_DIFFERENT)
    file(REMOVE "${patched}.new")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}" "${fix}")
endfunction()

hushling_patch_juce_file(juce_audio_processors/format_types/juce_VST3Common.h)

target_include_directories(Hushling_VST3 BEFORE PRIVATE "${juceOverlay}")

hushling_patch_juce_file(juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp)
hushling_patch_juce_file(juce_audio_plugin_client/utility/juce_LinuxMessageThread.h)

get_target_property(vst3ClientSources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
set(juceVst3Unit "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
list(FIND vst3ClientSources "${juceVst3Unit}" juceVst3UnitAt)

if(juceVst3UnitAt EQUAL -1)
    message(FATAL_ERROR "JUCE's VST3 client no longer compiles ${juceVst3Unit}: review cmake/Vst3WrapperFix.cmake")
endif()

list(REMOVE_AT vst3ClientSources ${juceVst3UnitAt})
list(APPEND vst3ClientSources "${juceOverlay}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${vst3ClientSources})

# A fixed header that shadows JUCE's for the first time is invisible to a compiler cache that finds the wrapper's
# earlier object by the headers it used then: the fixes' checksum on the wrapper's command line keeps such objects out.
file(GLOB juceFixes "${CMAKE_CURRENT_SOURCE_DIR}/cmake/juce-patches/*.patch")
set(juceFixesText "")

foreach(fix IN LISTS juceFixes)
    file(READ "${fix}" fixText)
    string(APPEND juceFixesText "${fixText}")
endforeach()

string(SHA1 juceFixesChecksum "${juceFixesText}")
set_property(SOURCE "${juceOverlay}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp"
             APPEND PROPERTY COMPILE_DEFINITIONS "HUSHLING_JUCE_FIXES=${juceFixesChecksum}")
