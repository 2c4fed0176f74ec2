# Cross-building for 64-bit Windows with Debian's mingw-w64:
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
# The test programs run under wine64 in a 64-bit (win64) prefix.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZUV_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
