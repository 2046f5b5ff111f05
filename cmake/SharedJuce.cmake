# A library that compiled JUCE into itself (the plug-in's shared code, the hosting library) hands its JUCE
# headers and settings to the programs that link it, so that JUCE is compiled once per library, not per program.
function(hushling_use_juce_from target library)
    target_link_libraries(${target} PRIVATE ${library})
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)
    target_compile_features(${target} PRIVATE cxx_std_17)
endfunction()
