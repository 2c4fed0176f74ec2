#!/usr/bin/env python3
"""Times the Python module zuv against Python's zlib, side by side, and prints markdown tables.

Usage: PYTHONPATH=build-bench/lib/python python3 bench/python_bench.py [--quick] [--threads 8]

zuv.compress / zlib.compress (level 6) and zuv.uncompress / zlib.decompress on text of
100 B, 1 KB, 64 KB and 1 MB: each round times every pair once, in an order drawn at
random for the round, each timing a batch of calls of about 20 ms; the table gives the
ratio of the medians over the rounds (lower is better). Then the threaded throughput: N
threads, each compressing (or restoring) its own 1 MB, against one thread doing the same,
for zuv and for zlib, as the ratio of their throughputs (higher is better; N at most when
the work runs without the GIL and the machine has N free cores). The first line says
whether the module's compiled part or its ctypes calls were measured.
"""
import argparse
import os
import random
import statistics
import sys
import tempfile
import threading
import time
import zlib

# The engine's cache file goes to a private folder, as in the module's tests.
_runtime = tempfile.TemporaryDirectory()
os.chmod(_runtime.name, 0o700)
os.environ["XDG_RUNTIME_DIR"] = _runtime.name

import zuv  # noqa: E402  (after the cache folder is chosen)

SIZES = [100, 1024, 65536, 1 << 20]
BATCH_SECONDS = 0.02


def make_text(size):
    """Text-like bytes: lines of words from a small vocabulary, often repeated."""
    rng = random.Random(1)
    letters = "etaoinshrdlucmfwypvbgkjqxz"
    words = ["".join(rng.choice(letters[: rng.randint(6, 26)]) for _ in range(rng.randint(2, 10))) for _ in range(3000)]
    weights = [1.0 / (rank + 1) for rank in range(len(words))]
    lines = []
    length = 0
    while length < size:
        line = " ".join(rng.choices(words, weights, k=rng.randint(4, 14))) + "\n"
        lines.append(line)
        length += len(line)
    return "".join(lines).encode()[:size]


def calls_per_batch(call):
    """How many calls take about BATCH_SECONDS."""
    count = 1
    while True:
        start = time.perf_counter()
        for _ in range(count):
            call()
        elapsed = time.perf_counter() - start
        if elapsed >= BATCH_SECONDS / 4:
            return max(1, int(count * BATCH_SECONDS / elapsed))
        count *= 4


def seconds_per_call(call, count):
    start = time.perf_counter()
    for _ in range(count):
        call()
    return (time.perf_counter() - start) / count


def single_thread_table(rounds):
    pairs = []  # (size, operation, zuv call, zlib call)
    for size in SIZES:
        data = make_text(size)
        container, stream = zuv.compress(data), zlib.compress(data, 6)
        assert zuv.uncompress(container) == data and zlib.decompress(stream) == data
        pairs.append((size, "compress", lambda d=data: zuv.compress(d), lambda d=data: zlib.compress(d, 6)))
        pairs.append((size, "uncompress", lambda c=container: zuv.uncompress(c), lambda s=stream: zlib.decompress(s)))
    timings = {}
    counts = {}
    for index, (_, _, ours, theirs) in enumerate(pairs):
        counts[(index, 0)] = calls_per_batch(ours)
        counts[(index, 1)] = calls_per_batch(theirs)
    jobs = [(index, side) for index in range(len(pairs)) for side in (0, 1)]
    order = random.Random(2)
    for _ in range(rounds):
        order.shuffle(jobs)
        for index, side in jobs:
            call = pairs[index][2 + side]
            timings.setdefault((index, side), []).append(seconds_per_call(call, counts[(index, side)]))
    print("| text | zuv.compress µs | zlib.compress µs | compress ratio | zuv.uncompress µs | zlib.decompress µs | uncompress ratio |")
    print("|---|---|---|---|---|---|---|")
    for size in SIZES:
        cells = []
        for operation in ("compress", "uncompress"):
            index = next(i for i, pair in enumerate(pairs) if pair[:2] == (size, operation))
            ours = statistics.median(timings[(index, 0)])
            theirs = statistics.median(timings[(index, 1)])
            cells += [f"{ours * 1e6:.2f}", f"{theirs * 1e6:.2f}", f"{ours / theirs:.2f}"]
        print(f"| {size} B | " + " | ".join(cells) + " |")


def throughput(call, threads, calls_each):
    """Calls per second of threads threads, each making calls_each calls."""
    barrier = threading.Barrier(threads + 1)

    def work():
        barrier.wait()
        for _ in range(calls_each):
            call()

    workers = [threading.Thread(target=work) for _ in range(threads)]
    for worker in workers:
        worker.start()
    barrier.wait()
    start = time.perf_counter()
    for worker in workers:
        worker.join()
    return threads * calls_each / (time.perf_counter() - start)


def threaded_table(rounds, threads):
    data = make_text(1 << 20)
    container, stream = zuv.compress(data), zlib.compress(data, 6)
    cases = [
        ("zuv.compress", lambda: zuv.compress(data)),
        ("zlib.compress", lambda: zlib.compress(data, 6)),
        ("zuv.uncompress", lambda: zuv.uncompress(container)),
        ("zlib.decompress", lambda: zlib.decompress(stream)),
    ]
    ratios = {name: [] for name, _ in cases}
    order = random.Random(3)
    for _ in range(rounds):
        order.shuffle(cases)
        for name, call in cases:
            calls = max(2, calls_per_batch(call) * 5)
            one = throughput(call, 1, calls)
            many = throughput(call, threads, calls)
            ratios[name].append(many / one)
    print(f"| 1 MB text | {threads} threads' throughput / one thread's |")
    print("|---|---|")
    for name in ("zuv.compress", "zlib.compress", "zuv.uncompress", "zlib.decompress"):
        print(f"| {name} | {statistics.median(ratios[name]):.2f} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="fewer rounds")
    parser.add_argument("--threads", type=int, default=8)
    arguments = parser.parse_args()
    rounds = 3 if arguments.quick else 9
    compiled = getattr(zuv, "_compiled", None) is not None
    print(f"Python {sys.version.split()[0]}, zuv {zuv.__version__} through "
          f"{'its compiled part' if compiled else 'ctypes'}, {os.cpu_count()} processors")
    print()
    single_thread_table(rounds)
    print()
    threaded_table(max(3, rounds // 3), arguments.threads)


if __name__ == "__main__":
    main()
