# The Windows build, cross-compiled with cmake/WindowsToolchain.cmake by scripts/build-windows.sh.

# The plug-in and the programs carry the C and C++ runtimes inside, so that they need no DLL beyond Windows' own.
add_link_options(-static -static-libgcc -static-libstdc++)

# The test programs run under Wine, which sees the build machine's root directory as drive Z:. Paths that the
# build writes into them are given in that form.
set(HUSHLING_BUILD_PATH_PREFIX "Z:")
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/tests/helpers/with-wine.sh")
set(HUSHLING_WINDOW_TEST_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}" --own-prefix)

# MinGW's static runtime libraries bring debug sections that a release bundle need not carry (a third of its size).
add_link_options($<$<CONFIG:Release>:-s>)
