# Cross-builds the 64-bit Windows DLL and tvx.exe with mingw-w64 (Debian:
# mingw-w64, mingw-w64-tools).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(TVX_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-w64.cmake)
