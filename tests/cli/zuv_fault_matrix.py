#!/usr/bin/env python3
"""Makes every call of a zuv run that moves a file's bytes or its name fail in turn, or
raises a termination signal at it, and checks that no data is lost.

Usage: zuv_fault_matrix.py --zuv PATH --injector PATH (faults | signals)

The injector (fault_injector.c, loaded with LD_PRELOAD) counts the calls of a class
(write, read, sync, rename, or any) and strikes the k-th. A first run of each command
counts them; then each k of each class is struck once:

  faults   the k-th call of each class fails (ENOSPC for a write, EIO for the others);
           and the largest file the process may write (RLIMIT_FSIZE) is set to sizes
           from 0 up to the result's own, so that the system raises SIGXFSZ and fails
           the write with EFBIG
  signals  SIGINT, SIGTERM and SIGHUP are each raised at the k-th call of any class

Each of zuv compress, uncompress, gzip, gunzip and gzip --threads 4 runs four ways: onto
a fresh output, with -f over an existing output, with -c to a file, and from standard
input to standard output (a file). Every case checks that the source is whole, that an
output file is either as it was (absent, or the earlier file) or the complete result,
that nothing else is left in the folder (no .NAME.zuv-XXXXXX), that a run that answers 0
wrote the complete result, and that a run that did not finish says so: a status other
than 0, or, for a signal, the end by that very signal. The engine's cache is prepared
once beforehand, and must be untouched afterwards.
"""
import argparse
import collections
import concurrent.futures
import os
import random
import signal
import subprocess
import sys
import tempfile
import threading

SOURCE = "data"
EARLIER_OUTPUT = b"the output an earlier run left\n" * 8
TERMINATION_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
FAULT_CLASSES = ("write", "read", "sync", "rename")
RUN_TIMEOUT = 120
SHOWN_FAILURES = 60

# Each command: its arguments, the suffix of the file it reads and of the one it writes.
COMMANDS = {
    "compress": (["compress"], "", ".zuv"),
    "uncompress": (["uncompress"], ".zuv", ""),
    "gzip": (["gzip"], "", ".gz"),
    "gunzip": (["gunzip"], ".gz", ""),
    "gzip --threads 4": (["gzip", "--threads", "4"], "", ".gz"),
}
# fresh: onto no output; force: -f over an existing output; stdout: -c FILE; pipe:
# standard input to standard output. The last two write a stream to a file named "out".
MODES = ("fresh", "force", "stdout", "pipe")
STREAM_OUTPUT = "out"


def original_data():
    """About 420 KiB, mostly noise, so that the engine's gzip and gunzip read and write in
    several of its 128 KiB blocks (gzip --threads 4 compresses them apart)."""
    text = b"".join(b"line %d of a compressible file\n" % i for i in range(4000))
    return text + random.Random(20270105).randbytes(288 * 1024) + text[:20000]


class Matrix:
    def __init__(self, zuv, injector, root):
        self.zuv = zuv
        self.injector = injector
        self.root = root
        self.runtime = os.path.join(root, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.original = original_data()
        self.inputs = {}  # suffix -> the source's bytes
        self.case_count = 0
        self.lock = threading.Lock()
        self.outcomes = collections.Counter()  # "status N" or "signal N": how many runs ended so
        self.failures = []

    def environment(self, **faults):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env["XDG_RUNTIME_DIR"] = self.runtime
        if faults:
            env["LD_PRELOAD"] = self.injector
            # In the sanitizer trees the injector comes before the sanitizer's runtime.
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
        env.update({name: str(value) for name, value in faults.items()})
        return env

    def run(self, folder, command, mode, **faults):
        arguments, source_suffix, _ = COMMANDS[command]
        source = SOURCE + source_suffix
        args = [self.zuv, *arguments]
        stdin = subprocess.DEVNULL
        stdout = subprocess.DEVNULL
        if mode in ("fresh", "force"):
            args += ["-f", source] if mode == "force" else [source]
        elif mode == "stdout":
            args += ["-c", source]
        if mode == "pipe":
            stdin = open(os.path.join(folder, source), "rb")
        if mode in ("stdout", "pipe"):
            stdout = open(os.path.join(folder, STREAM_OUTPUT), "wb")
        try:
            return subprocess.run(args, cwd=folder, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                                  env=self.environment(**faults), timeout=RUN_TIMEOUT)
        finally:
            for stream in (stdin, stdout):
                if stream is not subprocess.DEVNULL:
                    stream.close()

    def output_name(self, command, mode):
        return STREAM_OUTPUT if mode in ("stdout", "pipe") else SOURCE + COMMANDS[command][2]

    def prepare_folder(self, command, mode):
        folder = tempfile.mkdtemp(prefix="case-", dir=self.root)
        source_suffix = COMMANDS[command][1]
        write_file(os.path.join(folder, SOURCE + source_suffix), self.inputs[source_suffix])
        if mode == "force":
            write_file(os.path.join(folder, self.output_name(command, mode)), EARLIER_OUTPUT)
        return folder

    def prepare(self):
        """The cache and the inputs: the container and gzip file of the original, made by zuv
        itself and checked against it."""
        folder = tempfile.mkdtemp(prefix="inputs-", dir=self.root)
        write_file(os.path.join(folder, SOURCE), self.original)
        for arguments in (["compress", "-k", SOURCE], ["gzip", "-k", SOURCE]):
            subprocess.run([self.zuv, *arguments], cwd=folder, check=True, env=self.environment(), timeout=RUN_TIMEOUT)
        self.inputs[""] = self.original
        self.inputs[".zuv"] = read_file(os.path.join(folder, SOURCE + ".zuv"))
        self.inputs[".gz"] = read_file(os.path.join(folder, SOURCE + ".gz"))
        restored = subprocess.run(["gzip", "-dc"], input=self.inputs[".gz"], capture_output=True, check=True).stdout
        if restored != self.original:
            raise SystemExit("zuv gzip's file does not restore the original with gzip -d")
        self.cache = cache_entries(self.runtime)

    def reference(self, command, mode):
        """The complete result of a run without a fault, and how many calls of each class it
        makes (the most of two runs: the threaded command's closes vary)."""
        counts = {}
        result = None
        for attempt in range(2):
            folder = self.prepare_folder(command, mode)
            counts_file = os.path.join(self.root, "counts-%d" % os.getpid())
            run = self.run(folder, command, mode, ZUV_FAULT_COUNTS=counts_file)
            if run.returncode != 0:
                raise SystemExit("zuv %s (%s) fails without a fault: %s" % (command, mode, run.stderr.decode()))
            output = read_file(os.path.join(folder, self.output_name(command, mode)))
            if result is not None and output != result:
                raise SystemExit("zuv %s (%s) writes different results on two runs" % (command, mode))
            result = output
            for line in read_file(counts_file).decode().splitlines():
                name, count = line.split()
                counts[name] = max(counts.get(name, 0), int(count))
            remove_tree(folder)
        if min(counts.get(name, 0) for name in ("write", "read", "sync")) == 0:
            raise SystemExit("the injector saw no calls of some class in zuv %s (%s): %s" % (command, mode, counts))
        if self.restore(COMMANDS[command][2], result) != self.original:
            raise SystemExit("zuv %s (%s): its result does not restore the original" % (command, mode))
        return result, counts

    def restore(self, suffix, data):
        if suffix == "":
            return data
        restorer = ["gzip", "-dc"] if suffix == ".gz" else [self.zuv, "uncompress"]
        return subprocess.run(restorer, input=data, capture_output=True, env=self.environment(),
                              timeout=RUN_TIMEOUT).stdout

    def check(self, case, expected):
        """Runs one case; answers what went wrong in it, or None."""
        command, mode, faults = case
        folder = self.prepare_folder(command, mode)
        run = self.run(folder, command, mode, **faults)
        problems = []
        source = SOURCE + COMMANDS[command][1]
        output = self.output_name(command, mode)
        entries = sorted(os.listdir(folder))
        if read_file_or_none(os.path.join(folder, source)) != self.inputs[COMMANDS[command][1]]:
            problems.append("the source is not whole")
        written = read_file_or_none(os.path.join(folder, output))
        if mode in ("fresh", "force"):
            before = EARLIER_OUTPUT if mode == "force" else None
            if written not in (before, expected):
                problems.append("the output is neither as it was nor the complete result (%s bytes)" %
                                (None if written is None else len(written)))
        leftovers = [name for name in entries if name not in (source, output)]
        if leftovers:
            problems.append("left in the folder: %s" % ", ".join(leftovers))
        status = run.returncode
        with self.lock:
            self.outcomes["status %d" % status if status >= 0 else "signal %d" % -status] += 1
        sent = faults.get("ZUV_FAULT_SIGNAL")
        if status == 0 and written != expected:
            problems.append("status 0, but the output is not the complete result")
        if status < 0 and -status != sent:
            problems.append("ended by signal %d" % -status)
        if problems:
            return (case, status, problems, run.stderr.decode(errors="replace").strip())
        remove_tree(folder)
        return None

    def case_list(self, matrix, counts, command, mode, expected):
        # The threaded command's count may differ from run to run: a few more are tried.
        slack = 2 if "--threads" in command else 0
        if matrix == "faults":
            for fault_class in FAULT_CLASSES:
                for at in range(1, counts[fault_class] + 1 + slack):
                    yield (command, mode, {"ZUV_FAULT_CLASS": fault_class, "ZUV_FAULT_AT": at})
            for largest in file_size_limits(len(expected)):
                yield (command, mode, {"ZUV_FAULT_FILE_SIZE": largest})
        else:
            for number in TERMINATION_SIGNALS:
                for at in range(1, counts["any"] + 1 + slack):
                    yield (command, mode, {"ZUV_FAULT_CLASS": "any", "ZUV_FAULT_AT": at,
                                           "ZUV_FAULT_SIGNAL": int(number)})

    def run_matrix(self, matrix):
        self.prepare()
        work = []
        for command in COMMANDS:
            for mode in MODES:
                expected, counts = self.reference(command, mode)
                work += [(case, expected) for case in self.case_list(matrix, counts, command, mode, expected)]
        self.case_count = len(work)
        self.per_command = collections.Counter(case[0] for case, _ in work)
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            self.failures = [failure for failure in pool.map(lambda item: self.check(*item), work) if failure]
        if cache_entries(self.runtime) != self.cache:
            self.failures.append((("(all)", "", {}), 0, ["the engine's cache folder changed"], ""))


def file_size_limits(result_size):
    """0, one byte, each 64 KiB step below the result's size, just below it, and the
    result's size itself (the run then succeeds)."""
    steps = range(64 * 1024, result_size, 64 * 1024)
    return sorted({0, 1, *steps, result_size - 1, result_size})


def describe(case):
    command, mode, faults = case
    settings = " ".join("%s=%s" % item for item in faults.items())
    return "zuv %s, %s: %s" % (command, mode, settings)


def write_file(path, data):
    with open(path, "wb") as file:
        file.write(data)


def read_file(path):
    with open(path, "rb") as file:
        return file.read()


def read_file_or_none(path):
    try:
        return read_file(path)
    except FileNotFoundError:
        return None


def remove_tree(folder):
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    os.rmdir(folder)


def cache_entries(runtime):
    """Every file below the runtime folder with its bytes."""
    entries = {}
    for folder, _, names in os.walk(runtime):
        for name in names:
            path = os.path.join(folder, name)
            entries[os.path.relpath(path, runtime)] = read_file(path)
    return entries


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zuv", required=True)
    parser.add_argument("--injector", required=True)
    parser.add_argument("matrix", choices=("faults", "signals"))
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="zuv-fault-matrix-") as root:
        matrix = Matrix(os.path.abspath(options.zuv), os.path.abspath(options.injector), root)
        matrix.run_matrix(options.matrix)
        for case, status, problems, stderr in matrix.failures[:SHOWN_FAILURES]:
            print("FAILED %s: status %d: %s%s" % (describe(case), status, "; ".join(problems),
                                                  " (zuv said: %s)" % stderr if stderr else ""))
        if len(matrix.failures) > SHOWN_FAILURES:
            print("... and %d more failed cases" % (len(matrix.failures) - SHOWN_FAILURES))
        print("how the runs ended: " + ", ".join("%s: %d" % item for item in sorted(matrix.outcomes.items())))
        print("cases a command: " + ", ".join("%s %d" % item for item in matrix.per_command.items()))
        print("%s: %d cases over %d commands and %d ways each, %d failed" %
              (options.matrix, matrix.case_count, len(COMMANDS), len(MODES), len(matrix.failures)))
    return 1 if matrix.failures else 0


if __name__ == "__main__":
    sys.exit(main())
