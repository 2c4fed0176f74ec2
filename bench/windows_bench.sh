#!/usr/bin/env bash
# The Windows control's byte operations against zlib under Wine, 32-bit and 64-bit: builds
# a Release tree of each bitness (build-bench-win32/, build-bench-win64/), the benchmark
# program (bench/windows_bench.cpp) in it, and runs it in a prefix of its own bitness,
# then prints its tables. Skipped, with a message, when mingw-w64 or Wine is missing.
#   bench/windows_bench.sh [--quick] [32|64 ...]   both bitnesses unless told
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/build.sh
repetitions=7
seconds=0.05
if [ "${1:-}" = "--quick" ]; then repetitions=3; seconds=0.02; shift; fi
bitnesses=("$@")
[ ${#bitnesses[@]} -gt 0 ] || bitnesses=(32 64)

# bench_one BITS: builds and runs one bitness.
bench_one() {
  local bits=$1 toolchain triplet arch tree
  case $bits in
    32) toolchain=mingw-i686.cmake triplet=i686-w64-mingw32 arch=win32 ;;
    64) toolchain=mingw-x86_64.cmake triplet=x86_64-w64-mingw32 arch=win64 ;;
    *) echo "windows_bench.sh: unknown bitness $bits" >&2; return 2 ;;
  esac
  if ! command -v "$triplet-g++-posix" >/dev/null || ! command -v wine >/dev/null ||
    { [ "$arch" = win64 ] && [ ! -x /usr/lib/wine/wine64 ]; }; then
    echo "Windows $bits-bit benchmark skipped: mingw-w64 ($triplet-g++-posix) or Wine is missing"
    return 0
  fi
  tree=build-bench-$arch
  ZUV_BUILD_TARGETS="zuvocx zuvstringcompress" zuv_build "$tree" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DZUV_BUILD_TESTS=OFF -DZUV_BUILD_EXAMPLES=OFF -DZUV_WERROR=OFF >/dev/null
  # The program beside zuvstringcompress.dll, which it links; zlib and the C++ runtime
  # statically, as the control has them.
  "$triplet-g++-posix" -std=c++20 -O2 -DNDEBUG -Wall -Wextra -I. -Iinclude -I"$tree/include" -I"$tree/com/generated" \
    bench/windows_bench.cpp bench/corpus.cpp "$tree/com/generated/ZUVStringCompress_i.c" \
    "$tree/lib/libzuvstringcompress.dll.a" -static -lz -lole32 -loleaut32 -luuid -o "$tree/bin/zuv_windows_bench.exe"
  local prefix=$PWD/$tree/wineprefix
  scripts/wine-prefix.sh create "$prefix" "$arch"
  echo "Windows $bits-bit (under Wine), the control's COM vtable and its C++ interface against the same zlib:"
  echo
  # Run from this folder: the text corpus is read from /usr/include on the current drive.
  WINEPREFIX=$prefix scripts/wine-run.sh "$tree/bin/zuv_windows_bench.exe" "$tree/bin/ZUVStringCompress.ocx" \
    "$repetitions" "$seconds" || { scripts/wine-prefix.sh stop "$prefix"; return 1; }
  scripts/wine-prefix.sh stop "$prefix"
  echo
}

for bits in "${bitnesses[@]}"; do bench_one "$bits"; done
