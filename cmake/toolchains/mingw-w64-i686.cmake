# 32-bit Windows with Debian's mingw-w64 (g++-mingw-w64-i686). Built and
# checked, not run: this machine runs no 32-bit code.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TESSARY_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
