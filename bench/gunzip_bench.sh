#!/usr/bin/env bash
# Times "zuv gunzip -c" against "gzip -d -c", "igzip -d -c" (package isal) and
# "libdeflate-gunzip -c" (package libdeflate-tools; both are installed when missing) on
# gzip -6 files of 64 and 200 MiB of text (the system's documentation, repeated) and of
# binaries (programs and libraries), output to /dev/null (--output pipe: into a pipe that
# cat, on the same processor, empties into /dev/null), every command pinned to one
# processor. The commands run interleaved in a new random order each round; the table
# gives the median seconds of each and zuv's median over each anchor's (lower is better).
#   bench/gunzip_bench.sh [--zuv PATH] [--rounds N] [--cpu N] [--sizes "64 200"] [--output null|pipe]
# Without --zuv it builds the tool in build-bench/ (bench/run.sh configures that tree).
set -euo pipefail
cd "$(dirname "$0")/.."
zuv=""
rounds=7
cpu=$(($(nproc) - 1))
sizes="64 200"
output=null
while [ $# -gt 0 ]; do
  case "$1" in
    --zuv) zuv=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --cpu) cpu=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --output) output=$2; shift 2 ;;
    *) echo "usage: $0 [--zuv PATH] [--rounds N] [--cpu N] [--sizes \"64 200\"] [--output null|pipe]" >&2; exit 2 ;;
  esac
done
case "$output" in null | pipe) ;; *) echo "--output takes null or pipe" >&2; exit 2 ;; esac
. scripts/install-deps.sh
zuv_install_packages "${ZUV_BENCH_PACKAGES[@]}"
if [ -z "$zuv" ]; then
  [ -d build-bench ] || cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZUV_BUILD_TESTS=OFF \
    -DZUV_WERROR=OFF >/dev/null
  cmake --build build-bench -j"$(nproc)" --target zuv >/dev/null
  zuv=build-bench/bin/zuv
fi
zuv=$(realpath "$zuv")

work=$(mktemp -d "${TMPDIR:-/tmp}/zuv-gunzip-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -m 0700 "$work/runtime"

# Writes SIZE_MIB MiB of the files listed on standard input, in order, repeated as needed
# (the documentation is about 60 MiB).
fill() {
  local target=$1 size=$(($2 << 20)) list
  list=$(mktemp "$work/list.XXXXXX")
  cat >"$list"
  for _ in 1 2 3 4 5 6 7 8; do xargs -d '\n' cat -- <"$list" 2>/dev/null || true; done | head -c "$size" >"$target" || true
  [ "$(stat -c %s "$target")" -eq "$size" ] || { echo "too few files for $target" >&2; exit 1; }
}

inputs=()
for size in $sizes; do
  find /usr/share/doc -type f ! -name '*.gz' | LC_ALL=C sort | fill "$work/text-$size" "$size"
  find /usr/bin /usr/lib -maxdepth 2 -type f -size +4k ! -name '*.gz' 2>/dev/null | LC_ALL=C sort |
    fill "$work/binary-$size" "$size"
  for kind in text binary; do
    gzip -6 -n -c "$work/$kind-$size" >"$work/$kind-$size.gz"
    inputs+=("$work/$kind-$size.gz")
  done
done
# Fills the engine's cache, and checks that the tool restores every input.
for input in "${inputs[@]}"; do
  XDG_RUNTIME_DIR="$work/runtime" "$zuv" gunzip --no-progress -c "$input" | cmp -s - "${input%.gz}" ||
    { echo "zuv gunzip did not restore $input" >&2; exit 1; }
done

python3 - "$zuv" "$rounds" "$cpu" "$output" "$work/runtime" "${inputs[@]}" <<'EOF'
import os, random, shutil, statistics, subprocess, sys, time

zuv, rounds, cpu, output, runtime, inputs = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6:]
env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
env.pop("DISPLAY", None)
tools = {"zuv gunzip": [zuv, "gunzip", "--no-progress", "-c"], "gzip -d": ["gzip", "-d", "-c"],
         "igzip -d": ["igzip", "-d", "-c"]}
if shutil.which("libdeflate-gunzip"):
    tools["libdeflate-gunzip"] = ["libdeflate-gunzip", "-c"]
anchors = [name for name in tools if name != "zuv gunzip"]
times = {(path, name): [] for path in inputs for name in tools}
with open(os.devnull, "wb") as null:
    for _ in range(rounds):
        runs = list(times)
        random.shuffle(runs)
        for path, name in runs:
            start = time.perf_counter()
            if output == "pipe":
                reader = subprocess.Popen(["taskset", "-c", cpu, "cat"], stdin=subprocess.PIPE, stdout=null)
                subprocess.run(["taskset", "-c", cpu, *tools[name], path], env=env, stdout=reader.stdin, check=True)
                reader.stdin.close()
                if reader.wait() != 0:
                    sys.exit("cat failed")
            else:
                subprocess.run(["taskset", "-c", cpu, *tools[name], path], env=env, stdout=null, check=True)
            times[(path, name)].append(time.perf_counter() - start)
median = {key: statistics.median(values) for key, values in times.items()}
destination = "a pipe read by cat" if output == "pipe" else "/dev/null"
print(f"gunzip -c to {destination} on processor {cpu}, medians of {rounds} interleaved rounds (seconds; ratios lower is better)")
print()
print("| input | " + " | ".join(f"{name} s" for name in tools) + " | " +
      " | ".join(f"zuv gunzip / {name}" for name in anchors) + " |")
print("|---" * (len(tools) + len(anchors) + 1) + "|")
for path in inputs:
    kind, size = os.path.basename(path)[:-3].split("-")
    ours = median[(path, "zuv gunzip")]
    print(f"| {kind} {size} MiB | " + " | ".join(f"{median[(path, name)]:.3f}" for name in tools) + " | " +
          " | ".join(f"{ours / median[(path, name)]:.2f}" for name in anchors) + " |")
EOF
