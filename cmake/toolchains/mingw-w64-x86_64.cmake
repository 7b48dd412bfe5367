# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers.
#
# The posix thread model is required: the win32 one of this GCC has no
# std::mutex or std::thread, which both Qt and our code use.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZB_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZB_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZB_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZB_MINGW_TRIPLET}-windres)

# Headers and libraries come from the MinGW sysroot (and, when Qt's qt-cmake
# chain-loads this file, from the Qt prefix it adds); programs run on the
# build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ZB_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs built for Windows run under Wine on the build machine.
find_program(ZB_WINE NAMES wine wine64)
if(ZB_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ZB_WINE})
endif()
