#!/usr/bin/env python3
"""Times the engine's gzip file jobs against the gzip and pigz tools, side by side.

Usage: file_jobs_bench.py [--zuv build/bin/zuv] [--megabytes 100] [--rounds 5]
                          [--threads 2,4,8] [--cpus LIST] [--syscalls]

Each round runs, in an order that alternates from round to round, "gzip -6" and
"zuv gzip" on the same file, then "gzip -d" and "zuv gunzip" on gzip's output, then for
each N of --threads "pigz -p N -6" and "zuv gzip --threads N", every one writing a file.
It prints the median seconds of each and the ratio zuv / anchor (below 1.0: zuv is
faster). --cpus runs every command under "taskset -c LIST", so both sides of a pair get
the same processors on a shared machine. With --syscalls it also counts each command's
read and write calls once with "strace -c -f" (the strace package).
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def make_source(path, size):
    """Text-like data (words of a small vocabulary, often repeated) with some noise."""
    rng = random.Random(1)
    letters = "etaoinshrdlucmfwypvbgkjqxz"
    words = ["".join(rng.choice(letters[: rng.randint(6, 26)]) for _ in range(rng.randint(2, 10))) for _ in range(3000)]
    weights = [1.0 / (rank + 1) for rank in range(len(words))]
    with open(path, "wb") as out:
        written = 0
        while written < size:
            lines = []
            for _ in range(1000):
                lines.append(" ".join(rng.choices(words, weights, k=rng.randint(4, 14))))
            chunk = ("\n".join(lines) + "\n").encode()
            if rng.random() < 0.2:
                chunk += rng.randbytes(2000)
            chunk = chunk[: size - written]
            out.write(chunk)
            written += len(chunk)


PINNED = []  # the taskset prefix of every timed command


def timed(command, env, stdout=None):
    start = time.perf_counter()
    subprocess.run(PINNED + command, env=env, check=True, stdout=stdout)
    return time.perf_counter() - start


def syscalls(command, env, stdout_path):
    """read and write calls of one run, all threads counted."""
    with tempfile.NamedTemporaryFile(mode="r") as report, open(stdout_path, "wb") as out:
        subprocess.run(["strace", "-c", "-f", "-e", "trace=read,write", "-o", report.name, *command],
                       env=env, check=True, stdout=out, stderr=subprocess.DEVNULL)
        counts = {}
        for line in report:
            fields = line.split()
            if fields and fields[-1] in ("read", "write"):
                counts[fields[-1]] = int(fields[3])  # % time, seconds, usecs/call, calls
        return counts.get("read", 0), counts.get("write", 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zuv", default="build/bin/zuv")
    parser.add_argument("--megabytes", type=int, default=100)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--threads", default="2,4,8", help="thread counts against pigz; empty: none")
    parser.add_argument("--cpus", help="processors for taskset -c (e.g. 0-7)")
    parser.add_argument("--syscalls", action="store_true")
    options = parser.parse_args()
    zuv = os.path.abspath(options.zuv)
    thread_counts = [int(n) for n in options.threads.split(",") if n]
    if thread_counts and not shutil.which("pigz"):
        sys.exit("--threads needs pigz (apt-get install pigz)")
    PINNED[:] = ["taskset", "-c", options.cpus] if options.cpus else []

    with tempfile.TemporaryDirectory(prefix="zuv-bench-") as work:
        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
        env.pop("DISPLAY", None)
        source = os.path.join(work, "source")
        make_source(source, options.megabytes * 1000 * 1000)
        by_gzip, by_zuv = os.path.join(work, "gzip.gz"), os.path.join(work, "zuv.gz")
        restored = os.path.join(work, "restored")
        with open(by_gzip, "wb") as out:
            subprocess.run(["gzip", "-6", "-n", "-c", source], check=True, stdout=out)
        subprocess.run([zuv, "gzip", "--no-progress", "-f", "-o", by_zuv, source], env=env, check=True)  # fills the cache

        def gzip_compress():
            with open(by_gzip, "wb") as out:
                return timed(["gzip", "-6", "-n", "-c", source], env, out)

        def gzip_decompress():
            with open(restored, "wb") as out:
                return timed(["gzip", "-d", "-c", by_gzip], env, out)

        by_pigz, by_zuv_threads = os.path.join(work, "pigz.gz"), os.path.join(work, "zuv-threads.gz")

        def pigz_compress(threads):
            with open(by_pigz, "wb") as out:
                return timed(["pigz", "-p", str(threads), "-6", "-n", "-c", source], env, out)

        def zuv_compress_on(threads):
            return timed([zuv, "gzip", "--no-progress", "--threads", str(threads), "-f", "-o", by_zuv_threads, source],
                         env)

        pairs = {
            "compress": (gzip_compress, lambda: timed([zuv, "gzip", "--no-progress", "-f", "-o", by_zuv, source], env)),
            "decompress": (gzip_decompress,
                           lambda: timed([zuv, "gunzip", "--no-progress", "-f", "-o", restored, by_gzip], env)),
        }
        for threads in thread_counts:
            pairs[f"{threads} threads"] = (lambda n=threads: pigz_compress(n), lambda n=threads: zuv_compress_on(n))
        tools = {"compress": ("gzip -6", "zuv gzip"), "decompress": ("gzip -d", "zuv gunzip")}
        for threads in thread_counts:
            tools[f"{threads} threads"] = (f"pigz -p {threads}", f"zuv gzip -p {threads}")
        times = {name: ([], []) for name in pairs}
        for round_number in range(options.rounds):
            for name, (anchor, ours) in pairs.items():
                first, second = (anchor, ours) if round_number % 2 == 0 else (ours, anchor)
                a, b = first(), second()
                anchor_time, our_time = (a, b) if round_number % 2 == 0 else (b, a)
                times[name][0].append(anchor_time)
                times[name][1].append(our_time)

        with open(source, "rb") as original, open(restored, "rb") as back:
            if original.read() != back.read():
                sys.exit("zuv gunzip did not restore the source")
        if thread_counts:
            with open(source, "rb") as original:
                unpacked = subprocess.run(["gzip", "-d", "-c", by_zuv_threads], check=True, stdout=subprocess.PIPE)
                if original.read() != unpacked.stdout:
                    sys.exit("gzip -d did not restore what zuv gzip --threads wrote")

        size = os.path.getsize(source)
        print(f"{size / 1e6:.0f} MB source, {os.path.getsize(by_gzip) / 1e6:.1f} MB by gzip -6, "
              f"{os.path.getsize(by_zuv) / 1e6:.1f} MB by zuv gzip; medians of {options.rounds} interleaved rounds"
              + (f", on processors {options.cpus}" if options.cpus else ""))
        if thread_counts:
            print(f"on {thread_counts[-1]} threads: {os.path.getsize(by_pigz) / 1e6:.2f} MB by pigz, "
                  f"{os.path.getsize(by_zuv_threads) / 1e6:.2f} MB by zuv gzip")
        for name, (anchor_times, our_times) in times.items():
            anchor_median, our_median = statistics.median(anchor_times), statistics.median(our_times)
            tool, ours = tools[name]
            print(f"{name:10}  {tool:9} {anchor_median:6.3f} s   {ours:13} {our_median:6.3f} s   "
                  f"ratio {our_median / anchor_median:.2f}")

        if options.syscalls:
            if not shutil.which("strace"):
                sys.exit("--syscalls needs strace (apt-get install strace)")
            scratch = os.path.join(work, "scratch")
            commands = [
                ("gzip -6", ["gzip", "-6", "-n", "-c", source]),
                ("zuv gzip", [zuv, "gzip", "--no-progress", "-f", "-o", by_zuv, source]),
                ("gzip -d", ["gzip", "-d", "-c", by_gzip]),
                ("zuv gunzip", [zuv, "gunzip", "--no-progress", "-f", "-o", restored, by_gzip]),
            ]
            for label, command in commands:
                reads, writes = syscalls(command, env, scratch)
                print(f"{label:10}  {reads:6} reads  {writes:6} writes  {reads + writes:6} in all")


if __name__ == "__main__":
    main()
