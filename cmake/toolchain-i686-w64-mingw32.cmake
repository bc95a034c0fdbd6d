# Cross-builds the 32-bit Windows DLL with mingw-w64 (Debian: mingw-w64,
# mingw-w64-tools). The POSIX thread model of the compiler gives the standard
# library its std::mutex and std::thread; its runtime is linked statically, so
# the DLL needs nothing but system DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(TVX_MINGW_PREFIX i686-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${TVX_MINGW_PREFIX}-g++-posix ${TVX_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${TVX_MINGW_PREFIX}-gcc-posix ${TVX_MINGW_PREFIX}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${TVX_MINGW_PREFIX}-windres REQUIRED)
find_program(TVX_WIDL NAMES ${TVX_MINGW_PREFIX}-widl widl REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${TVX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
