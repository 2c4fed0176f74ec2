# What both Windows toolchain files share (cmake/mingw-i686.cmake, cmake/mingw-x86_64.cmake
# set CMAKE_SYSTEM_PROCESSOR and ZUV_MINGW_TRIPLET, then include this file).
# The posix-threads compilers are used because the win32-threads ones lack std::thread.
# Everything is linked statically, so the programs and the engine DLL need nothing but
# the system's own DLLs. Test programs run under Wine (scripts/wine-run.sh).
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${ZUV_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZUV_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZUV_MINGW_TRIPLET}-windres)

# Headers and libraries come from the mingw tree only; build tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZUV_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ZUV_MINGW_STATIC_LINK "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${ZUV_MINGW_STATIC_LINK}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${ZUV_MINGW_STATIC_LINK}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${ZUV_MINGW_STATIC_LINK}")
# zlib's static archive (libz.a), not its import library for zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

get_filename_component(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh ABSOLUTE)
