#!/usr/bin/env python3
"""Turns a benchmark's JSON into ratios of medians.

  ratios.py CONTROL.json            ByteCompress / compress2, ByteUncompress / uncompress,
                                    the C interface's zuv_byte_uncompress / uncompress,
                                    StringCompress / ByteCompress, StringUncompress /
                                    ByteUncompress, per input kind and size (lower is better);
                                    then the uncompress pair's time per byte on text from 20 MB
  ratios.py --checksum CHECKSUM.json  the container checksum's throughput over zlib's adler32
                                    (and libdeflate's where built), per size and input (higher
                                    is better)
"""
import json
import sys

PAIRS = [("ByteCompress", "zlib_compress2"), ("ByteUncompress", "zlib_uncompress"),
         ("zuv_byte_uncompress", "zlib_uncompress"),
         ("StringCompress", "ByteCompress"), ("StringUncompress", "ByteUncompress"),
         ("ByteCompress_threads8", "zlib_compress2_threads8")]


CHECKSUM_INPUTS = {"0": "text", "1": "all 0xFF"}


def checksum_table(path):
    medians = {}
    for run in json.load(open(path))["benchmarks"]:
        if run.get("aggregate_name") == "median":
            name, size, kind = run["run_name"].split("/")[:3]
            medians[(name.removeprefix("BM_Checksum_"), CHECKSUM_INPUTS.get(kind, kind), int(size))] = run["real_time"]
    anchors = [a for a in ("ZlibAdler32", "LibdeflateAdler32") if any(k[0] == a for k in medians)]
    print("| input | " + " | ".join(f"checksum throughput / {a}" for a in anchors) + " |")
    print("|---|" + "---|" * len(anchors))
    for kind, size in sorted({(k, s) for (_, k, s) in medians}):
        cells = [f"{medians[(a, kind, size)] / medians[('Zuv', kind, size)]:.2f}" for a in anchors]
        print(f"| {kind} {size} B | " + " | ".join(cells) + " |")


def main():
    if sys.argv[1] == "--checksum":
        checksum_table(sys.argv[2])
        return
    medians = {}
    for run in json.load(open(sys.argv[1]))["benchmarks"]:
        if run.get("aggregate_name") == "median":
            operation, kind, size = run["run_name"].split("/")[:3]
            operation = operation.split(":")[0]
            medians[(operation, kind, int(size))] = run["real_time"]
    cases = sorted({(kind, size) for (_, kind, size) in medians}, key=lambda c: (c[0], c[1]))
    # Threaded runs report the time of all threads' work; the ratio compares like with like.
    print("| input | " + " | ".join(f"{a} / {b}" for a, b in PAIRS) + " |")
    print("|---|" + "---|" * len(PAIRS))
    for kind, size in cases:
        cells = []
        for a, b in PAIRS:
            if (a, kind, size) in medians and (b, kind, size) in medians:
                cells.append(f"{medians[(a, kind, size)] / medians[(b, kind, size)]:.2f}")
            else:
                cells.append("-")
        print(f"| {kind} {size} B | " + " | ".join(cells) + " |")
    uncompress_per_byte_table(medians)


# From 20 MB on, the time per byte of the uncompress pair on text: each call's output then
# comes from pages the system maps afresh (above 32 MiB with glibc's default settings), and
# a step in time per byte there is the cost of those pages.
def uncompress_per_byte_table(medians):
    sizes = sorted(s for (op, kind, s) in medians if op == "ByteUncompress" and kind == "text" and s >= 20 << 20)
    if not sizes:
        return
    print()
    print("| text | ByteUncompress ns/byte | zuv_byte_uncompress ns/byte | zlib_uncompress ns/byte |")
    print("|---|---|---|---|")
    for size in sizes:
        cells = [f"{medians[(op, 'text', size)] * 1000 / size:.3f}" if (op, "text", size) in medians else "-"
                 for op in ("ByteUncompress", "zuv_byte_uncompress", "zlib_uncompress")]
        print(f"| {size >> 20} MiB | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
