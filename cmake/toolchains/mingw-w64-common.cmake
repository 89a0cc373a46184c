# Shared part of the mingw-w64 cross toolchains; set TESSARY_MINGW_TRIPLE first.
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model: GCC 12's win32 model has no std::mutex, which
# GoogleTest needs. The program's own threads are Windows' (CreateThread).
set(CMAKE_C_COMPILER ${TESSARY_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESSARY_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TESSARY_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TESSARY_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable links the C and C++ runtimes in, so it needs no DLL beyond
# those of Windows itself.
# Unused code is left out, which keeps Tessary.exe small.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--gc-sections")

# GCC 12 at -O2 warns falsely about overlapping copies inside libstdc++'s
# std::string (GCC bug 105329); with warnings as errors that stops the build.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict -ffunction-sections -fdata-sections")
