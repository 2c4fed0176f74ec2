#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz/ in a clang tree (build-fuzz) and runs every
# target at once, each for a bounded time; fails if any of them reports a crash, a leak, a
# sanitizer error or a timeout.
#   scripts/run-fuzzers.sh [SECONDS [TARGET...]]   SECONDS a target, default 60
#                                                  (or ZUV_FUZZ_SECONDS); all targets by default
# A target starts from its committed seeds (tests/fuzz/corpus/<target>/) and keeps what it
# finds in build-fuzz/fuzz-corpus/<target>/ for the next run; its output goes to
# build-fuzz/fuzz-logs/<target>.log and an input that fails it to build-fuzz/fuzz-artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/install-deps.sh
. scripts/build.sh

seconds=${1:-${ZUV_FUZZ_SECONDS:-60}}
[ $# -gt 0 ] && shift
dir=build-fuzz

zuv_install_packages "${ZUV_NATIVE_PACKAGES[@]}"
CC=clang-14 CXX=clang++-14 zuv_build "$dir" -DZUV_FUZZ=ON -DZUV_BUILD_TESTS=OFF -DZUV_BUILD_BENCH=OFF "${zuv_checking_flags[@]}" >/dev/null

targets=("$@")
[ ${#targets[@]} -eq 0 ] && mapfile -t targets <"$dir/fuzzers.txt"
mkdir -p "$dir/fuzz-logs" "$dir/fuzz-artifacts"

# A smaller quarantine than AddressSanitizer's 256 MB halves each target's memory; options
# of the caller's own come after, and win.
export ASAN_OPTIONS="quarantine_size_mb=64${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
declare -A pids=()
for target in "${targets[@]}"; do
  mkdir -p "$dir/fuzz-corpus/$target"
  seeds=()
  [ -d "tests/fuzz/corpus/$target" ] && seeds=("tests/fuzz/corpus/$target")
  # Inputs of up to 4 KiB, and 1 GiB of memory a target (one allocation above that is a
  # failure too), so that all of them can run at once on a small machine.
  "$dir/bin/$target" -max_total_time="$seconds" -timeout=60 -max_len=4096 -rss_limit_mb=1024 -print_final_stats=1 \
    -artifact_prefix="$dir/fuzz-artifacts/$target-" "$dir/fuzz-corpus/$target" "${seeds[@]}" \
    >"$dir/fuzz-logs/$target.log" 2>&1 &
  pids[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
  if wait "${pids[$target]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/fuzz-logs/$target.log" | grep -o '[0-9]*$' || echo "?")
    echo "$target: passed ($runs inputs in ${seconds} s)"
  else
    echo "$target: FAILED (log: $dir/fuzz-logs/$target.log)"
    grep -E 'ERROR|SUMMARY|disagree|Test unit written' "$dir/fuzz-logs/$target.log" | head -n 20 || true
    failed=1
  fi
done
exit $failed
