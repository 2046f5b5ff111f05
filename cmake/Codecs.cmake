# The codecs that Debian's JUCE takes from the system instead of compiling its own copies: hushling::image_codecs
# (PNG, JPEG, zlib) for everything that draws, hushling::audio_codecs (FLAC, Ogg Vorbis) for the tools that read and
# write audio files. Linux links the system's libraries. Windows links the static ones that
# scripts/windows-libraries.sh builds, and MinGW's static zlib by its full path: -lz would pick its DLL.
add_library(hushling_image_codecs INTERFACE)
add_library(hushling_audio_codecs INTERFACE)
add_library(hushling::image_codecs ALIAS hushling_image_codecs)
add_library(hushling::audio_codecs ALIAS hushling_audio_codecs)

if(WIN32)
    # Looked up at every configure: the libraries' folder changes with the recipe that built them.
    find_path(HUSHLING_CODECS_INCLUDE_DIR png.h REQUIRED NO_CACHE)
    foreach(library png16 jpeg z FLAC vorbisenc vorbisfile vorbis ogg)
        find_library(HUSHLING_CODEC_${library} NAMES lib${library}.a REQUIRED NO_CACHE)
    endforeach()

    # One set of headers for both, with cmake/windows/jpeglib.h in front of libjpeg's own.
    add_library(hushling_codec_headers INTERFACE)
    target_include_directories(hushling_codec_headers SYSTEM INTERFACE
        "${CMAKE_SOURCE_DIR}/cmake/windows" "${HUSHLING_CODECS_INCLUDE_DIR}")

    target_link_libraries(hushling_image_codecs INTERFACE hushling_codec_headers
        "${HUSHLING_CODEC_png16}" "${HUSHLING_CODEC_jpeg}" "${HUSHLING_CODEC_z}")

    target_link_libraries(hushling_audio_codecs INTERFACE hushling_codec_headers
        "${HUSHLING_CODEC_FLAC}" "${HUSHLING_CODEC_vorbisenc}" "${HUSHLING_CODEC_vorbisfile}"
        "${HUSHLING_CODEC_vorbis}" "${HUSHLING_CODEC_ogg}"
        # FLAC builds itself with stack protection, whose checks are in GCC's libssp (static, as all else here).
        ssp)
    # FLAC's headers declare DLL imports unless told the library is static.
    target_compile_definitions(hushling_audio_codecs INTERFACE FLAC__NO_DLL)
else()
    find_package(PkgConfig REQUIRED)
    # JUCE's Ogg Vorbis codec calls libvorbis itself, not only through vorbisenc and vorbisfile.
    pkg_check_modules(AUDIO_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)

    target_link_libraries(hushling_image_codecs INTERFACE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(hushling_audio_codecs INTERFACE PkgConfig::AUDIO_CODECS)
endif()
