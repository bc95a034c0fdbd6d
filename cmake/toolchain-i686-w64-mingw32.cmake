# Cross-builds the 32-bit Windows DLL with mingw-w64 (Debian: mingw-w64,
# mingw-w64-tools).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TVX_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-w64.cmake)
