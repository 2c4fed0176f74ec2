#!/usr/bin/env bash
# Builds the benchmarks in a Release tree (build-bench/) and prints tables of ratios:
# each of the control's operations against zlib on the same input, measured in one run
# with the benchmarks interleaved at random and the median of several repetitions; then
# the checksum against adler32, and peak memory.
#   bench/run.sh [--quick]   --quick: fewer repetitions and no 20 MB inputs
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions=7
filter='.*'
checksum_filter='Checksum'
if [ "${1:-}" = "--quick" ]; then
  repetitions=3; filter='^[^/]*/[^/]*/([0-9]{1,7})$'; checksum_filter='Checksum.*/([0-9]{1,7})/'
fi
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZUV_BUILD_TESTS=OFF -DZUV_WERROR=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target zuv_control_bench --target zuv_memory_probe --target zuv_bench >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
XDG_RUNTIME_DIR=$(mktemp -d) build-bench/bin/zuv_control_bench --benchmark_filter="$filter" \
  --benchmark_repetitions=$repetitions --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_min_time=0.05 \
  --benchmark_out="$out" --benchmark_out_format=json >/dev/null
python3 bench/ratios.py "$out"

# The checksum against zlib's adler32 (and libdeflate's), interleaved the same way.
echo
build-bench/bin/zuv_bench --benchmark_filter="$checksum_filter" \
  --benchmark_repetitions=$repetitions --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_min_time=0.05 \
  --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>&1
python3 bench/ratios.py --checksum "$out"

# Peak memory, each operation in a process of its own, on 20 MB of text.
probe() { XDG_RUNTIME_DIR=$(mktemp -d) build-bench/bin/zuv_memory_probe "$1"; }
echo
echo "| peak memory, 20 MB text | ratio |"
echo "|---|---|"
echo "| ByteCompress / compress2 | $(python3 -c "print(f'{$(probe ByteCompress) / $(probe compress2):.2f}')") |"
echo "| ByteUncompress / uncompress | $(python3 -c "print(f'{$(probe ByteUncompress) / $(probe uncompress):.2f}')") |"
echo; cmake --build build-bench -j"$(nproc)" --target zuv_python_extension >/dev/null && PYTHONPATH=build-bench/lib/python python3 bench/python_bench.py ${1:+"$1"}
echo; bench/windows_bench.sh "$@"  # the Windows control under Wine; skipped without mingw-w64 or Wine

# zuv gunzip against gzip -d, igzip -d and libdeflate-gunzip on 64 and 200 MiB files.
echo; bench/gunzip_bench.sh
