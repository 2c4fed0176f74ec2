#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite:
#   native tests, the same tests under AddressSanitizer + UndefinedBehaviorSanitizer,
#   and the job tests under ThreadSanitizer.
#   ./test.sh --native   the same, for quick local runs
set -euo pipefail
cd "$(dirname "$0")"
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
  if zuv_build "$dir" "${build_args[@]}" && ctest --test-dir "$dir" --output-on-failure -j "$(zuv_jobs)" "${ctest_args[@]}"; then
    summary+=("$title: passed")
  else
    summary+=("$title: FAILED")
    failed=1
  fi
}

run_suite "native" build
run_suite "address+undefined sanitizers" build-asan -DZUV_SANITIZE=address,undefined
run_suite "thread sanitizer (jobs)" build-tsan -DZUV_SANITIZE=thread -- -L jobs

echo "=== summary ==="
printf '%s\n' "${summary[@]}"
exit $failed
