# Shared part of the mingw-w64 toolchain files: the compilers and tools of
# one target prefix (TVX_MINGW_PREFIX, set by the including file). The POSIX
# thread model of the compiler gives the standard library its std::mutex and
# std::thread; its runtime is linked statically, so the binaries need nothing
# but system DLLs.
set(CMAKE_SYSTEM_NAME Windows)

find_program(CMAKE_CXX_COMPILER NAMES ${TVX_MINGW_PREFIX}-g++-posix ${TVX_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${TVX_MINGW_PREFIX}-gcc-posix ${TVX_MINGW_PREFIX}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${TVX_MINGW_PREFIX}-windres REQUIRED)
# widl writes a type library for its own target (SYS_WIN32 or SYS_WIN64).
find_program(TVX_WIDL NAMES ${TVX_MINGW_PREFIX}-widl REQUIRED)
find_program(TVX_DLLTOOL NAMES ${TVX_MINGW_PREFIX}-dlltool REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${TVX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
