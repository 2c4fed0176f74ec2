#!/usr/bin/env bash
# Peak memory of the zuv tool's compress and uncompress against the control's own: each
# zuv command's peak (maximum resident set size, as /usr/bin/time reports it) over the
# peak of a process that holds the same input and runs the control's operation on it
# (build-bench/bin/zuv_memory_probe OPERATION FILE), on SIZE MiB of text (C headers under
# /usr/include, cut to well-formed UTF-8) and of random bytes, from a file and from a pipe.
# Each run is a process of its own, the runs interleaved at random; medians of several.
#   bench/cli_memory.sh [SIZE_MIB]   (200 unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
size_mib=${1:-200}
repetitions=3
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZUV_BUILD_TESTS=OFF -DZUV_WERROR=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target zuv --target zuv_memory_probe >/dev/null
zuv=$PWD/build-bench/bin/zuv
probe=$PWD/build-bench/bin/zuv_memory_probe

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/back" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime  # the engine cache

python3 - "$work/in" "$size_mib" <<'EOF'
import os, random, sys
folder, size = sys.argv[1], int(sys.argv[2]) << 20
headers = []
for root, _, files in os.walk("/usr/include"):
    headers += [os.path.join(root, name) for name in files if name.endswith(".h")]
text = bytearray()
for path in sorted(headers):
    with open(path, "rb") as file:
        text += file.read().decode("utf-8", "ignore").encode()
    if len(text) >= size:
        break
text = (text * (size // len(text) + 1))[:size].decode("utf-8", "ignore").encode()
with open(os.path.join(folder, "text"), "wb") as file:
    file.write(text)
with open(os.path.join(folder, "random"), "wb") as file:
    file.write(random.Random(20261222).randbytes(size))
EOF
# The containers the uncompress runs read, one of each form.
for kind in text random; do
  "$zuv" compress -f "$work/in/$kind"
  cp "$work/in/$kind.zuv" "$work/back/"
done
"$zuv" compress -f --text -o "$work/in/text.text.zuv" "$work/in/text" 2>/dev/null

# Each case: input kind, name, the control's operation and its input, the zuv command.
# A file case writes beside its input (compress: FILE.zuv; uncompress: back/FILE from a
# copy of FILE.zuv); a pipe case reads standard input through a pipe and writes standard
# output.
cases=()
for kind in text random; do
  cases+=("$kind|compress|ByteCompress|in/$kind|compress -f in/$kind"
          "$kind|compress pipe|ByteCompress|in/$kind|compress -c <in/$kind"
          "$kind|uncompress|ByteUncompress|in/$kind.zuv|uncompress -f back/$kind.zuv"
          "$kind|uncompress pipe|ByteUncompress|in/$kind.zuv|uncompress -c <in/$kind.zuv")
done
cases+=("text|compress --text|StringCompress|in/text|compress -f --text -o back/text.text.zuv in/text"
        "text|compress --text pipe|StringCompress|in/text|compress -c --text <in/text"
        "text|uncompress --text|StringUncompress|in/text.text.zuv|uncompress -f --text -o back/text.out in/text.text.zuv"
        "text|uncompress --text pipe|StringUncompress|in/text.text.zuv|uncompress -c --text <in/text.text.zuv")

peak() { /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1 && cat "$work/peak"; }
run() {  # one measurement, as "kind|case|side kilobytes"
  local name kind operation control command kilobytes
  IFS='|' read -r kind name operation control command <<<"$1"
  local input=${command#*<}
  if [ "$2" = control ]; then
    kilobytes=$(peak "$probe" "$operation" "$work/$control")
  elif [ "$input" != "$command" ]; then  # standard input through a pipe, not a file
    kilobytes=$(cd "$work" && cat "$input" | peak "$zuv" ${command%<*})
  else
    kilobytes=$(cd "$work" && peak "$zuv" $command)
  fi
  echo "$kind|$name|$2 $kilobytes"
}

{
  for _ in $(seq "$repetitions"); do
    for index in "${!cases[@]}"; do echo "$index zuv"; echo "$index control"; done | shuf |
      while read -r index side; do run "${cases[$index]}" "$side"; done
  done
} >"$work/runs"

python3 - "$work/runs" "$size_mib" <<'EOF'
import collections, statistics, sys
peaks = collections.defaultdict(list)
order = []
for line in open(sys.argv[1]):
    key, side_and_peak = line.rsplit("|", 1)
    side, kilobytes = side_and_peak.split()
    if key not in order:
        order.append(key)
    peaks[key, side].append(int(kilobytes))
print(f"| {sys.argv[2]} MiB | zuv peak (MiB) | control's peak (MiB) | zuv / control |")
print("|---|---|---|---|")
for key in sorted(order, key=lambda k: (k.split("|")[0] != "text", k)):
    zuv, control = (statistics.median(peaks[key, side]) for side in ("zuv", "control"))
    kind, name = key.split("|")
    print(f"| {kind}: {name} | {zuv / 1024:.0f} | {control / 1024:.0f} | {zuv / control:.2f} |")
EOF
