#!/usr/bin/env python3
"""Turns the control benchmark's JSON into ratios of medians: ByteCompress / compress2,
ByteUncompress / uncompress, StringCompress / ByteCompress, StringUncompress /
ByteUncompress, for each input kind and size (lower is better; 1.00 is the anchor)."""
import json
import sys

PAIRS = [("ByteCompress", "zlib_compress2"), ("ByteUncompress", "zlib_uncompress"),
         ("StringCompress", "ByteCompress"), ("StringUncompress", "ByteUncompress"),
         ("ByteCompress_threads8", "zlib_compress2_threads8")]


def main():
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


if __name__ == "__main__":
    main()
