# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread model, which std::thread needs).
# HUSHLING_WINDOWS_LIBRARIES names the folder where scripts/windows-libraries.sh installed the static libraries
# that JUCE takes from the system on Linux (libpng, libjpeg, FLAC, Ogg Vorbis) and GoogleTest.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingwTriplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingwTriplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingwTriplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingwTriplet}-windres)

set(HUSHLING_WINDOWS_LIBRARIES "" CACHE PATH "Static Windows libraries built by scripts/windows-libraries.sh")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HUSHLING_WINDOWS_LIBRARIES)

# Libraries and headers only from the MinGW sysroot and our own Windows builds; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${mingwTriplet} ${HUSHLING_WINDOWS_LIBRARIES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
