# The LV2 bundle: a mono and a stereo plug-in over the processing chain, written against the LV2 C API with
# hand-written descriptions, for hosts that set controls by value (PipeWire's filter-chain, lv2apply, jalv).
find_path(HUSHLING_LV2_INCLUDE_DIR lv2/core/lv2.h REQUIRED)

set(HUSHLING_LV2_BUNDLE "${CMAKE_BINARY_DIR}/lv2/Hushling Noise Suppressor.lv2")

add_library(hushling_lv2 MODULE
    source/lv2/Lv2Descriptors.cpp
    source/lv2/Lv2Plugin.cpp)
target_include_directories(hushling_lv2 PRIVATE source/lv2 "${HUSHLING_LV2_INCLUDE_DIR}")
hushling_use_juce_from(hushling_lv2 hushling_chain)

# Only lv2_descriptor is exported: JUCE and RNNoise stay private, whatever else the host has loaded.
set_target_properties(hushling_lv2 PROPERTIES
    OUTPUT_NAME hushling
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY "${HUSHLING_LV2_BUNDLE}"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
target_link_options(hushling_lv2 PRIVATE "-Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/source/lv2/exports.map")
set_property(TARGET hushling_lv2 APPEND PROPERTY LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/source/lv2/exports.map")

# A sanitizer build leaves its runtime to the host process, as the VST3 bundle does.
if(NOT HUSHLING_SANITIZER STREQUAL "" AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_link_options(hushling_lv2 PRIVATE -Wl,-z,undefs)
else()
    target_link_options(hushling_lv2 PRIVATE -Wl,-z,defs)
endif()

configure_file(source/lv2/manifest.ttl "${HUSHLING_LV2_BUNDLE}/manifest.ttl" COPYONLY)
configure_file(source/lv2/hushling.ttl.in "${HUSHLING_LV2_BUNDLE}/hushling.ttl" @ONLY)
