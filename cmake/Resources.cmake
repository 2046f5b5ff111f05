# The editor's pictures, compiled into the plug-in as namespace BinaryData: temp_binary_data_0 is the background,
# temp_binary_data_1 the Mono switch off, temp_binary_data_2 the switch on. JUCE's own resource step cannot give
# these names, because it already uses temp_binary_data_N for its internal arrays, so EmbedPictures.cmake writes
# the same header and arrays itself.
set(hushlingPictures
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/background.png"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/mono-off.png"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/mono-on.png")
set(hushlingBinaryDataDir "${CMAKE_CURRENT_BINARY_DIR}/binary_data")

add_custom_command(
    OUTPUT "${hushlingBinaryDataDir}/BinaryData.h" "${hushlingBinaryDataDir}/BinaryData.cpp"
    COMMAND "${CMAKE_COMMAND}" "-DOUTPUT_DIR=${hushlingBinaryDataDir}" "-DPICTURES=${hushlingPictures}"
            -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedPictures.cmake"
    DEPENDS ${hushlingPictures} "${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedPictures.cmake"
    COMMENT "Embedding the editor's pictures"
    VERBATIM)

add_library(HushlingBinaryData STATIC "${hushlingBinaryDataDir}/BinaryData.cpp")
target_include_directories(HushlingBinaryData INTERFACE "${hushlingBinaryDataDir}")
target_link_libraries(Hushling PRIVATE HushlingBinaryData)
