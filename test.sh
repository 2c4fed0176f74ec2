#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite:
#   native tests (they include installing into a temporary prefix and building consumers
#   against it), the same tests in a Release build, under AddressSanitizer +
#   UndefinedBehaviorSanitizer, and the job tests under ThreadSanitizer; the libFuzzer
#   targets for a minute each (ZUV_FUZZ_SECONDS); then the 32-bit and the 64-bit Windows
#   builds (mingw-w64) with their tests under Wine, each in a prefix of its own bitness.
#   Warnings are errors in every tree.
#   ./test.sh --native   every native suite, without the Windows build
#   ./test.sh --quick    the native tree alone (no Release, sanitizer, fuzzing or Windows tree)
set -euo pipefail
cd "$(dirname "$0")"
native_only=0
quick=0
case "${1:-}" in
  --native) native_only=1 ;;
  --quick) native_only=1 quick=1 ;;
  "") ;;
  *) echo "usage: ./test.sh [--native | --quick]" >&2; exit 64 ;;
esac
. scripts/install-deps.sh
. scripts/build.sh

zuv_install_packages "${ZUV_NATIVE_PACKAGES[@]}"

declare -a summary=()
failed=0
run_suite() {
  local title=$1 dir=$2
  shift 2
  local ctest_args=() build_args=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do build_args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  ctest_args=("$@")
  echo "=== $title ==="
  # The suites' trees treat warnings as errors (a user's build does not: ZUV_WERROR).
  if zuv_build "$dir" -DZUV_WERROR=ON "${build_args[@]}" && ctest --test-dir "$dir" --output-on-failure -j "$(zuv_jobs)" "${ctest_args[@]}"; then
    summary+=("$title: passed")
  else
    summary+=("$title: FAILED")
    failed=1
  fi
}

run_suite "native" build
if [ "$quick" -eq 1 ]; then
  printf '%s\n' "=== summary ===" "${summary[@]}"
  exit $failed
fi
# The optimizer's own warnings on the product's code (errors here): the libraries and the
# tool as a Release build makes them. Its code runs in the other trees' tests.
run_suite "native release build" build-release -DCMAKE_BUILD_TYPE=Release -DZUV_BUILD_TESTS=OFF -DZUV_BUILD_BENCH=OFF
# The sanitizer trees build with zuv_checking_flags (scripts/build.sh): half the compile time.
run_suite "address+undefined sanitizers" build-asan -DZUV_SANITIZE=address,undefined "${zuv_checking_flags[@]}"
# Only the job tests need ThreadSanitizer's tree: the engine's worker thread is all it checks.
ZUV_BUILD_TARGETS="engine_jobs_test engine_jobs_posix_test" \
  run_suite "thread sanitizer (jobs)" build-tsan -DZUV_SANITIZE=thread "${zuv_checking_flags[@]}" -- -L jobs

echo "=== fuzzing ==="
if scripts/run-fuzzers.sh; then
  summary+=("fuzzing: passed")
else
  summary+=("fuzzing: FAILED")
  failed=1
fi

# run_windows_suite TITLE DIR TOOLCHAIN [CMAKE OPTIONS...]: the Windows tree DIR,
# cross-built with cmake/TOOLCHAIN, and its tests under Wine.
run_windows_suite() {
  local title=$1 dir=$2 toolchain=$3
  shift 3
  # A fresh Wine prefix for every run: the suite's first test makes it.
  rm -rf "$dir/wineprefix"
  # Optimized as shipped; line tables only, which is all a backtrace under Wine uses.
  run_suite "$title" "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$toolchain" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "$@"
  scripts/wine-prefix.sh stop "$PWD/$dir/wineprefix"
}

if [ "$native_only" -eq 0 ]; then
  if zuv_enable_i386 && zuv_install_packages "${ZUV_WINDOWS_PACKAGES[@]}"; then
    run_windows_suite "windows 32-bit (under wine)" build-win32 mingw-i686.cmake
    # The 64-bit tree also registers the 32-bit tree's control beside its own.
    run_windows_suite "windows 64-bit (under wine64)" build-win64 mingw-x86_64.cmake \
      -DZUV_WIN32_OCX="$PWD/build-win32/bin/ZUVStringCompress.ocx"
  else
    summary+=("windows: FAILED (packages missing)")
    failed=1
  fi
fi

echo "=== summary ==="
printf '%s\n' "${summary[@]}"
exit $failed
