# Compiles through ccache when it is installed. JUCE stamps __TIME__ into its sources, so ccache must ignore
# time macros to hit at all; the base directory lets fresh clones in other folders reuse the same cache.
find_program(CCACHE_PROGRAM ccache)

if(CCACHE_PROGRAM)
    set(ccacheLauncher
        "${CMAKE_COMMAND}" -E env
        CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
        "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}"
        CCACHE_NOHASHDIR=true
        "${CCACHE_PROGRAM}")
    set(CMAKE_C_COMPILER_LAUNCHER ${ccacheLauncher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${ccacheLauncher})
endif()
