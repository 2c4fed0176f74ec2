#!/usr/bin/env python3
"""Runs the built zuv tool: codec round trips and failures, gzip file jobs, the FILE
operands shared by the data commands, test and list, signals, info commands.

Usage: zuv_cli_test.py --zuv PATH [unittest arguments, e.g. a test class name]
Every test gets its own work folder and its own cache folder (XDG_RUNTIME_DIR, mode 0700).
"""
import argparse
import fcntl
import itertools
import os
import pty
import random
import re
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest
import zlib

ZUV = None
SOURCE_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
MANUAL_PAGE = os.path.join(SOURCE_ROOT, "docs", "zuv.1")
README = os.path.join(SOURCE_ROOT, "README.md")
COMPLETION = os.path.join(SOURCE_ROOT, "cli", "zuv.bash-completion")

TRAILING_GARBAGE, CANNOT_READ, WRITE_INCOMPLETE, TOO_LARGE = 6, 7, 12, 27
USAGE, INVALID_TEXT, CONTROL_ERROR, OUTPUT_EXISTS = 64, 65, 70, 73

SAMPLE_BYTES = bytes(range(256)) * 40 + b"commas,,, and the end"
SAMPLE_TEXT = "Grüße, € — naïve café ™ «quotes» ÿ\n" * 50
LINES = b"".join(b"line %d of a compressible file\n" % i for i in range(20000))

# Each data command: the suffix its output gets or loses, and its inverse.
SUFFIX = {"gzip": ".gz", "compress": ".zuv"}
INVERSE = {"gzip": "gunzip", "gunzip": "gzip", "compress": "uncompress", "uncompress": "compress"}


def gzip_bytes(data, *options):
    return subprocess.run(["gzip", "-n", "-c", *options], input=data, capture_output=True, check=True).stdout


def random_bytes(size, seed=20261222):
    return random.Random(seed).randbytes(size)


def temporary_files(folder):
    return [name for name in os.listdir(folder) if ".zuv-" in name]


class ZuvTestCase(unittest.TestCase):
    def setUp(self):
        self._temp = tempfile.TemporaryDirectory()
        self.root = self._temp.name
        self.runtime = os.path.join(self.root, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.work = os.path.join(self.root, "work")
        os.mkdir(self.work)

    def tearDown(self):
        self._temp.cleanup()

    def env(self, **overrides):
        env = dict(os.environ)
        env["XDG_RUNTIME_DIR"] = self.runtime
        env.pop("DISPLAY", None)
        env.update(overrides)
        return env

    def zuv(self, *args, stdin=b"", env=None, timeout=120, **kwargs):
        return subprocess.run([ZUV, *args], input=stdin, capture_output=True, cwd=self.work,
                              env=env or self.env(), timeout=timeout, **kwargs)

    def path(self, name):
        return os.path.join(self.work, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as file:
            file.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as file:
            return file.read()

    def remove(self, *names):
        for name in names:
            if os.path.lexists(self.path(name)):
                os.remove(self.path(name))

    def assertExit(self, result, status):
        self.assertEqual(result.returncode, status, result.stderr.decode(errors="replace"))

    def unusable_runtime(self):
        """An XDG_RUNTIME_DIR that is a regular file: the cache folder cannot be created."""
        blocker = os.path.join(self.root, "not-a-folder")
        with open(blocker, "wb") as file:
            file.write(b"x")
        return self.env(XDG_RUNTIME_DIR=blocker)

    def container(self, data, *mode):
        result = self.zuv("compress", *mode, stdin=data)
        self.assertExit(result, 0)
        return result.stdout

    def run_on_terminal(self, *args, streams=("stderr",), columns=80, stdin=subprocess.DEVNULL):
        """Runs zuv with the named streams on a pseudo-terminal of the given width; answers
        (exit status, what the terminal showed)."""
        controller, terminal = pty.openpty()
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        attached = {name: terminal for name in streams}
        job = subprocess.Popen([ZUV, *args], cwd=self.work, env=self.env(),
                               stdin=attached.get("stdin", stdin),
                               stdout=attached.get("stdout", subprocess.DEVNULL),
                               stderr=attached.get("stderr", subprocess.DEVNULL))
        os.close(terminal)
        shown = bytearray()
        while True:
            try:
                chunk = os.read(controller, 4096)
            except OSError:  # the terminal's other side is closed
                break
            if not chunk:
                break
            shown.extend(chunk)
        os.close(controller)
        return job.wait(timeout=60), bytes(shown)


class CodecCommandsTest(ZuvTestCase):
    def test_round_trips_through_files_and_pipes(self):
        cases = [([], SAMPLE_BYTES), ([], b"x"), (["--text"], SAMPLE_TEXT.encode()), (["--text"], b"a")]
        for mode, data in cases:
            with self.subTest(mode=mode, size=len(data)):
                self.remove("in", "in.zuv", "packed", "out")
                self.write("in", data)
                self.assertExit(self.zuv("compress", *mode, "-o", "packed", "in"), 0)
                packed = self.read("packed")
                self.assertTrue(packed.startswith(b"ZUV%d," % len(data.decode() if mode else data)))
                self.assertExit(self.zuv("uncompress", *mode, "-o", "out", "packed"), 0)
                self.assertEqual(self.read("out"), data)

                piped = self.zuv("compress", *mode, stdin=data)
                self.assertExit(piped, 0)
                self.assertEqual(piped.stdout, packed)
                restored = self.zuv("uncompress", *mode, "-", stdin=piped.stdout)
                self.assertExit(restored, 0)
                self.assertEqual(restored.stdout, data)
                if mode:
                    piped.stdout.decode("utf-8")  # the text container is UTF-8 text

    def run_reading(self, source, command, data):
        """zuv COMMAND -c with data coming from an ordinary file, a pipe or a named pipe."""
        if source == "pipe":
            return self.zuv(command, "-c", stdin=data)
        self.remove("source")
        if source == "ordinary file":
            self.write("source", data)
            return self.zuv(command, "-c", "source")
        os.mkfifo(self.path("source"))
        writer = threading.Thread(target=self.write, args=("source", data))
        writer.start()
        try:
            return self.zuv(command, "-c", "source")
        finally:
            writer.join()

    def test_reads_the_whole_input_from_every_kind_of_source(self):
        # Larger than the first block a pipe is read into.
        data = random_bytes(1 << 16) * 40 + b"end"
        packed = self.container(data)
        for source in ("ordinary file", "pipe", "named pipe"):
            for command, given, expected in (("compress", data, packed), ("uncompress", packed, data)):
                with self.subTest(source, command=command):
                    result = self.run_reading(source, command, given)
                    self.assertExit(result, 0)
                    self.assertEqual(result.stdout, expected)
        # A file whose size says 0 bytes though it holds some.
        with open("/proc/version", "rb") as proc:
            version = proc.read()
        result = self.zuv("compress", "-c", "/proc/version")
        self.assertExit(result, 0)
        self.assertEqual(self.zuv("uncompress", stdin=result.stdout).stdout, version)

    def test_text_counts_characters_across_the_whole_input(self):
        # Over two megabytes of three-byte characters: the count does not depend on where
        # the text is cut into pieces.
        text = "why? " + "日" * 700001 + " ☃?"
        result = self.zuv("compress", "--text", stdin=text.encode())
        self.assertExit(result, 0)
        self.assertEqual(result.stderr, b"zuv: stdin: 700002 characters outside Windows-1252 stored as \"?\"\n")

    def test_failures_exit_with_their_code_and_leave_out_alone(self):
        packed = self.container(b"hello hello hello hello")
        header, checksum, payload = packed.split(b",", 2)
        declared = int(header[3:])
        # A file one byte longer than a container can declare, without its bytes on disk.
        with open(self.path("huge"), "wb") as huge:
            huge.truncate(2147483648)
        cases = [
            # (name, arguments before "-o OUT", standard input, exit status, extra environment)
            ("not a container", ["uncompress"], b"hello world", 2, None),
            ("magic only", ["uncompress"], b"ZUV", 2, None),
            ("payload cut short", ["uncompress"], packed[:-5], 3, None),
            ("length one too many", ["uncompress"],
             b"ZUV%d,%s,%s" % (declared + 1, checksum, payload), 4, None),
            ("empty bytes to compress", ["compress"], b"", 5, None),
            ("empty bytes to uncompress", ["uncompress"], b"", 5, None),
            ("empty file to compress", ["compress", "empty"], b"", 5, None),
            ("empty text to compress", ["compress", "--text"], b"", 1, None),
            ("empty text to uncompress", ["uncompress", "--text"], b"", 1, None),
            ("byte container as text", ["uncompress", "--text"], packed, INVALID_TEXT, None),
            ("Latin-1 bytes as text", ["compress", "--text"], b"caf\xe9", INVALID_TEXT, None),
            ("input too large", ["compress", "huge"], b"", TOO_LARGE, None),
            ("unknown option", ["compress", "--fast"], b"data", USAGE, None),
            ("-o with two files", ["compress", "in", "in"], b"data", USAGE, None),
            ("missing input", ["compress", "no-such-file"], b"", CANNOT_READ, None),
            ("engine unavailable", ["compress"], b"data", CONTROL_ERROR, "unusable"),
        ]
        self.write("in", b"data")
        self.write("empty", b"")
        for name, args, stdin, status, environment in cases:
            for existing in (b"previous content\n", None):
                with self.subTest(name, existing=existing is not None):
                    out = self.path("OUT")
                    if existing is None:
                        self.remove("OUT")
                    else:
                        self.write("OUT", existing)
                        os.chmod(out, 0o640)
                    before = sorted(os.listdir(self.work))
                    env = self.unusable_runtime() if environment else None
                    result = self.zuv(*args, "-f", "-o", "OUT", stdin=stdin, env=env)
                    self.assertExit(result, status)
                    self.assertEqual(result.stdout, b"")
                    self.assertNotEqual(result.stderr, b"")
                    self.assertEqual(sorted(os.listdir(self.work)), before)  # nothing created
                    if existing is not None:
                        self.assertEqual(self.read("OUT"), existing)
                        self.assertEqual(stat.S_IMODE(os.stat(out).st_mode), 0o640)

    def test_engine_unavailable_says_why_on_a_second_line(self):
        folder = os.path.join(self.runtime, "ZUVSoftware")
        os.mkdir(folder)
        os.chmod(folder, 0o777)
        result = self.zuv("compress", stdin=b"data")
        self.assertExit(result, CONTROL_ERROR)
        lines = result.stderr.decode().splitlines()
        self.assertEqual(len(lines), 2, lines)
        self.assertIn("(error 5001): Unexpected error , please contact the developer ", lines[0])
        self.assertEqual(lines[1], "zuv: cache folder %s is writable by group or others" % folder)

    def test_messages_name_the_file_and_the_reason(self):
        self.write("notes.zuv", b"hello world")
        cases = [
            # (arguments, standard input, the message)
            (["uncompress", "-c", "notes.zuv"], b"", b"zuv: notes.zuv: Invalid compressed string\n"),
            (["uncompress"], b"", b"zuv: stdin: Input byte array is empty\n"),
            (["compress", "notes.txt"], b"", b"zuv: notes.txt: No such file or directory\n"),
            (["compress", "-o", "missing/OUT"], b"data", b"zuv: missing/OUT: No such file or directory\n"),
            (["compress", "--text", "-"], b"a\xff", b"zuv: stdin: --text: the input is not valid UTF-8 (byte 1); "
                                                   b"leave out --text for binary data\n"),
            (["compress", "-c", "huge"], b"", b"zuv: huge: too large for a container: 2147483648 bytes; "
                                              b"a container holds at most 2147483647\n"),
        ]
        with open(self.path("huge"), "wb") as huge:
            huge.truncate(2147483648)
        for args, stdin, message in cases:
            with self.subTest(args=args):
                self.assertEqual(self.zuv(*args, stdin=stdin).stderr, message)

    def test_text_mode_accepts_only_well_formed_utf8(self):
        malformed = [b"\xc0\xaf", b"\xe0\x80\xaf", b"\xed\xa0\x80", b"\xf4\x90\x80\x80", b"\xe2\x82", b"\x80",
                     b"ok\xf8\x88\x80\x80\x80"]
        for data in malformed:
            with self.subTest(data=data):
                self.assertExit(self.zuv("compress", "--text", stdin=data), INVALID_TEXT)
        for data in [b"\x7f", "\u07ff\uffff\U0010ffff".encode()]:
            with self.subTest(data=data):
                self.assertExit(self.zuv("compress", "--text", stdin=data), 0)

    def test_text_outside_the_code_page_is_counted(self):
        cases = [(SAMPLE_TEXT, None), ("why? what?", None), ("Ω?", 1), ("日本語 and ☃, € stays", 4)]
        for text, lost in cases:
            with self.subTest(text=text):
                result = self.zuv("compress", "--text", stdin=text.encode())
                self.assertExit(result, 0)
                if lost is None:
                    self.assertEqual(result.stderr, b"")
                else:
                    message = "zuv: stdin: %d character%s outside Windows-1252 stored as \"?\"\n" % (
                        lost, "" if lost == 1 else "s")
                    self.assertEqual(result.stderr.decode(), message)
                    restored = self.zuv("uncompress", "--text", stdin=result.stdout).stdout.decode()
                    self.assertEqual(restored.count("?") - text.count("?"), lost)

    def test_replacing_out_from_standard_input_keeps_its_permissions(self):
        self.write("OUT", b"old")
        os.chmod(self.path("OUT"), 0o600)
        self.assertExit(self.zuv("compress", "-f", "-o", "OUT", stdin=b"new data"), 0)
        self.assertEqual(self.read("OUT"), self.container(b"new data"))
        self.assertEqual(stat.S_IMODE(os.stat(self.path("OUT")).st_mode), 0o600)
        self.assertEqual(sorted(os.listdir(self.work)), ["OUT"])


class JobCommandsTest(ZuvTestCase):
    def gzip_dc(self, name):
        return subprocess.run(["gzip", "-dc", self.path(name)], capture_output=True, check=True).stdout

    def test_round_trip_interoperates_with_gzip(self):
        self.write("source", LINES)
        stored = len(LINES) + 1000
        cases = [([], None), (["--level", "0"], stored), (["-9"], None), (["--best"], None),
                 (["-1", "--level", "0"], stored), (["--level", "0", "-1"], None)]
        for level, size_at_least in cases:
            with self.subTest(level=level):
                # Standard error is a pipe here: no progress bar even without --no-progress.
                result = self.zuv("gzip", "-f", *level, "-o", "packed.gz", "source")
                self.assertExit(result, 0)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(self.gzip_dc("packed.gz"), LINES)
                size = os.path.getsize(self.path("packed.gz"))
                if size_at_least:
                    self.assertGreater(size, len(LINES))  # stored, not deflated
                else:
                    self.assertLess(size, len(LINES) // 4)
        self.write("source.gz", gzip_bytes(LINES))
        for name in ("packed.gz", "source.gz"):
            with self.subTest(name=name):
                result = self.zuv("gunzip", "--no-progress", "-o", "restored", name)
                self.assertExit(result, 0)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(self.read("restored"), LINES)
                self.remove("restored")

    def test_threads_compress_in_blocks_that_gzip_reads(self):
        self.write("source", LINES)  # several blocks of 128 KiB
        self.assertExit(self.zuv("gzip", "-f", "-o", "one.gz", "source"), 0)
        for option in (["-p", "2"], ["--threads", "8"], ["--threads=3", "-9"]):
            with self.subTest(option=option):
                result = self.zuv("gzip", "-f", *option, "-o", "blocks.gz", "source")
                self.assertExit(result, 0)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(self.gzip_dc("blocks.gz"), LINES)
                self.assertNotEqual(self.read("blocks.gz"), self.read("one.gz"))  # the blocks' flush markers
        help_text = self.zuv("help", "gzip").stdout
        self.assertIn(b"-p,--threads N", help_text)
        for value in ("0", "-2", "x", "1.5"):
            with self.subTest(value=value):
                self.write("DEST", b"previous content")
                result = self.zuv("gzip", "-f", "--threads", value, "-o", "DEST", "source")
                self.assertExit(result, USAGE)
                self.assertIn(b"--threads: the thread count must be a whole number of 1 or more", result.stderr)
                self.assertEqual(self.read("DEST"), b"previous content")

    def test_failures_exit_with_their_code(self):
        self.write("source", LINES)
        packed = gzip_bytes(LINES)
        self.write("source.gz", packed)
        self.write("truncated.gz", packed[: len(packed) // 2])
        # Cut where zlib's reader used to stop without a word: inside the deflate data of a
        # file of zeros, and just before the trailer of a file of exactly 16 KiB.
        self.write("zeros-cut.gz", gzip_bytes(bytes(4 << 20), "-6")[:41])
        self.write("no-trailer.gz", gzip_bytes(LINES[:16384])[:-8])
        self.write("plain.gz", LINES)
        os.mkdir(self.path("folder"))
        long_path = "d/" * 128  # 256 bytes
        cases = [
            # (name, arguments, exit status, what DEST must hold afterwards: "kept" or "absent")
            ("missing source", ["gzip", "-o", "DEST", "no-such-file"], 7, "kept"),
            ("source is a folder", ["gzip", "-o", "DEST", "folder"], 7, "kept"),
            ("gzip into a missing folder", ["gzip", "-o", "missing/DEST", "source"], 8, None),
            ("not a gzip file", ["gunzip", "-o", "DEST", "plain.gz"], 9, "kept"),
            ("gunzip into a missing folder", ["gunzip", "-o", "missing/DEST", "source.gz"], 11, None),
            ("truncated gzip file", ["gunzip", "-o", "DEST", "truncated.gz"], 3, "kept"),
            ("gzip file cut inside its data", ["gunzip", "-o", "DEST", "zeros-cut.gz"], 3, "kept"),
            ("gzip file without its trailer", ["gunzip", "-o", "DEST", "no-trailer.gz"], 3, "kept"),
            ("source path too long", ["gzip", "-o", "DEST", long_path], USAGE, "kept"),
            ("destination path too long", ["gunzip", "-o", long_path, "source.gz"], USAGE, None),
            ("level out of range", ["gzip", "--level", "10", "-o", "DEST", "source"], USAGE, "kept"),
            ("engine unavailable", ["gzip", "-o", "DEST", "source"], CONTROL_ERROR, "kept"),
        ]
        for name, args, status, dest in cases:
            with self.subTest(name):
                self.write("DEST", b"previous content")
                env = self.unusable_runtime() if name == "engine unavailable" else None
                result = self.zuv(*args[:1], "--no-progress", "-f", *args[1:], env=env)
                self.assertExit(result, status)
                self.assertNotEqual(result.stderr, b"")
                self.assertEqual(temporary_files(self.work), [])
                if dest == "kept":
                    self.assertEqual(self.read("DEST"), b"previous content")

    def test_source_and_output_that_are_one_file_are_refused(self):
        self.write("data", LINES)
        packed = gzip_bytes(LINES)
        self.write("data.gz", packed)
        os.symlink("data", self.path("link"))
        os.link(self.path("data.gz"), self.path("hard.gz"))
        cases = [["gzip", "data", "data"], ["gunzip", "data.gz", "data.gz"], ["gzip", "data", "./data"],
                 ["gzip", "data", "link"], ["gzip", "link", "data"], ["gunzip", "hard.gz", "data.gz"],
                 ["compress", "data", "link"]]
        for command, source, output in cases:
            with self.subTest(command=command, source=source, output=output):
                result = self.zuv(command, "-f", "-o", output, source)
                self.assertExit(result, USAGE)
                self.assertEqual(result.stderr, b"zuv: %s and %s are the same file\n" % (source.encode(), output.encode()))
                self.assertEqual((self.read("data"), self.read("data.gz")), (LINES, packed))

    def test_trailing_garbage_is_ignored_with_a_warning(self):
        packed = gzip_bytes(LINES)
        self.write("two.gz", packed + packed)
        self.write("followed.gz", packed + b"\0\0 not gzip")
        result = self.zuv("gunzip", "two.gz")
        self.assertExit(result, 0)
        self.assertEqual((result.stderr, self.read("two")), (b"", LINES + LINES))
        result = self.zuv("gunzip", "followed.gz")
        self.assertExit(result, TRAILING_GARBAGE)
        self.assertEqual(result.stderr, b"zuv: followed.gz: decompression OK, trailing garbage ignored\n")
        self.assertEqual(self.read("followed"), LINES)

    def test_standard_streams_of_any_kind(self):
        """The jobs read standard input, and write standard output that is a file, through pipes
        of their own, so a file opened for appending, or data that comes in pieces, works as a
        file does."""
        self.write("source", LINES)
        with open(self.path("appended.gz"), "wb") as out:
            out.write(gzip_bytes(b"first part\n"))
            out.flush()
            with open(self.path("appended.gz"), "ab") as append:
                self.assertExit(subprocess.run([ZUV, "gzip", "-c", "source"], stdout=append, cwd=self.work,
                                               env=self.env(), stderr=subprocess.PIPE), 0)
        self.assertEqual(self.gzip_dc("appended.gz"), b"first part\n" + LINES)
        # A gzip stream that arrives in pieces, its header split.
        packed = gzip_bytes(LINES)
        job = subprocess.Popen([ZUV, "gunzip"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, cwd=self.work,
                               env=self.env())
        job.stdin.write(packed[:5])
        job.stdin.flush()
        time.sleep(0.2)
        job.stdin.write(packed[5:])
        job.stdin.close()
        self.assertEqual(job.stdout.read(), LINES)
        job.stdout.close()
        self.assertEqual(job.wait(timeout=60), 0)
        # A named pipe as FILE: read as it comes, and its output gets a new file's mode.
        os.mkfifo(self.path("pipe"))
        def feed_pipe():
            with open(self.path("pipe"), "wb") as pipe:
                pipe.write(LINES)

        writer = threading.Thread(target=feed_pipe)
        writer.start()
        result = self.zuv("gzip", "pipe")
        writer.join()
        self.assertExit(result, 0)
        self.assertEqual(self.gzip_dc("pipe.gz"), LINES)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("pipe.gz")).st_mode), 0o666 & ~current_umask())

    def run_with_output(self, args, kind, before=b""):
        """Runs zuv with standard output of the given kind ("pipe", "socket", "named pipe",
        "file", "appended file" after the bytes before, "null device"); answers the result
        and the bytes that reached the other side."""
        got = bytearray()

        def drain(open_reader):
            with open_reader() as stream:
                got.extend(stream.read())

        def reading(open_reader):
            thread = threading.Thread(target=drain, args=(open_reader,))
            thread.start()
            return thread

        reader = None
        if kind in ("pipe", "socket"):
            ends = os.pipe() if kind == "pipe" else tuple(end.detach() for end in socket.socketpair())
            reader = reading(lambda: os.fdopen(ends[0], "rb"))
            output = os.fdopen(ends[1], "wb")
        elif kind == "named pipe":
            os.mkfifo(self.path("out-pipe"))
            reader = reading(lambda: open(self.path("out-pipe"), "rb"))
            output = open(self.path("out-pipe"), "wb")
        elif kind == "null device":
            output = open(os.devnull, "wb")
        else:
            self.write("out", before)
            output = open(self.path("out"), "ab" if kind == "appended file" else "wb")
        with output:
            job = subprocess.Popen([ZUV, *args], stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.PIPE,
                                   cwd=self.work, env=self.env())
        _, stderr = job.communicate(timeout=120)
        if reader:
            reader.join(timeout=120)
        if kind in ("file", "appended file"):
            got = self.read("out")
        return subprocess.CompletedProcess(args, job.returncode, None, stderr), bytes(got)

    def test_standard_output_of_every_kind_takes_each_file_in_turn(self):
        """-c with two FILEs: the second job's output follows the first's, whatever standard
        output is, and an appended file keeps what it held."""
        first, second = LINES, b"the second file\n" * 5000
        for name, data in (("a", first), ("b", second)):
            self.write(name, data)
            self.write(name + ".gz", gzip_bytes(data))
        commands = [(["gunzip", "-c", "a.gz", "b.gz"], b"already there\n", lambda data: data),
                    (["gzip", "-c", "a", "b"], gzip_bytes(b"already there\n"), lambda data: gzip_bytes(data, "-d"))]
        for args, before, restore in commands:
            for kind in ("pipe", "file", "appended file", "named pipe", "socket", "null device"):
                with self.subTest(args[0], stdout=kind):
                    self.remove("out", "out-pipe")
                    result, got = self.run_with_output(args, kind, before)
                    self.assertExit(result, 0)
                    self.assertEqual(result.stderr, b"")
                    if kind == "null device":
                        continue
                    expected = (b"already there\n" if kind == "appended file" else b"") + first + second
                    self.assertEqual(restore(got), expected)
        with self.subTest("FILE is the device standard output is"):
            result, _ = self.run_with_output(["gzip", "-c", os.devnull], "null device")
            self.assertExit(result, 0)
            self.assertEqual(result.stderr, b"")

    def test_a_reader_that_leaves_early(self):
        """A reader that closes standard output before the end, or a named pipe whose reader
        left before zuv started: zuv ends by SIGPIPE, as gzip does, or reports the broken
        pipe for each FILE (12) when it was started with SIGPIPE ignored."""
        data = random_bytes(4 << 20)  # far more than a pipe holds, compressed or not
        self.write("big", data)
        self.write("big.gz", gzip_bytes(data))
        os.mkfifo(self.path("out-pipe"))
        for args in (["gunzip", "-c", "big.gz", "big.gz"], ["gzip", "-c", "big", "big"]):
            for reader, ignored in itertools.product(("reads a little", "has left"), (False, True)):
                with self.subTest(args[0], reader=reader, sigpipe_ignored=ignored):
                    if reader == "has left":
                        read_end = os.open(self.path("out-pipe"), os.O_RDONLY | os.O_NONBLOCK)
                        write_end = os.open(self.path("out-pipe"), os.O_WRONLY)
                        os.close(read_end)
                    else:
                        read_end, write_end = os.pipe()
                    # Python ignores SIGPIPE; restore_signals gives the program the default.
                    job = subprocess.Popen([ZUV, *args], stdin=subprocess.DEVNULL, stdout=write_end,
                                           stderr=subprocess.PIPE, cwd=self.work, env=self.env(),
                                           restore_signals=not ignored)
                    os.close(write_end)
                    if reader == "reads a little":
                        self.assertEqual(len(os.read(read_end, 10)), 10)
                        os.close(read_end)
                    try:
                        _, stderr = job.communicate(timeout=60)
                    finally:
                        if job.poll() is None:
                            job.kill()
                            job.wait()
                    if ignored:
                        self.assertEqual((job.returncode, stderr), (WRITE_INCOMPLETE, b"zuv: stdout: Broken pipe\n" * 2))
                    else:
                        self.assertEqual((job.returncode, stderr), (-signal.SIGPIPE, b""))

    def test_figures_count_what_went_to_standard_output(self):
        """-v gives the same ratio for -c to a pipe as for an output file, and a bar for a source
        of unknown size counts the bytes written to standard output."""
        self.write("f", LINES)
        self.write("f.gz", gzip_bytes(LINES))
        ratio = rb"^f(\.gz)?:\t +(-?[0-9.]+%)"
        for command, source in (("gzip", "f"), ("gunzip", "f.gz")):
            with self.subTest(command):
                to_file = self.zuv(command, "-v", "-f", "-k", "-o", "OUT", source)
                self.assertExit(to_file, 0)
                to_pipe = self.zuv(command, "-v", "-c", source)
                self.assertExit(to_pipe, 0)
                self.assertEqual(re.match(ratio, to_pipe.stderr).group(2), re.match(ratio, to_file.stderr).group(2))
        os.mkfifo(self.path("pipe.gz"))

        def feed_pipe():
            with open(self.path("pipe.gz"), "wb") as pipe:
                pipe.write(gzip_bytes(LINES))

        writer = threading.Thread(target=feed_pipe)
        writer.start()
        status, shown = self.run_on_terminal("gunzip", "-c", "pipe.gz")  # standard output: /dev/null
        writer.join()
        self.assertEqual(status, 0, shown)
        self.assertIn(b"653.2 KiB", shown.rstrip(b"\r\n").split(b"\r")[-1])  # len(LINES)

    def test_progress_bar_fits_the_terminal_and_shows_only_there(self):
        self.write("source", LINES * 20)
        cases = [
            # (arguments, standard input, width, expects a percentage)
            (["gzip", "-f", "source"], subprocess.DEVNULL, 80, True),
            (["gzip", "-f", "source"], subprocess.DEVNULL, 30, True),
            (["gzip", "-f", "-o", "piped.gz"], "source", 50, False),
        ]
        for args, stdin, columns, percentage in cases:
            with self.subTest(args=args, columns=columns):
                with open(self.path(stdin), "rb") if isinstance(stdin, str) else open(os.devnull, "rb") as source:
                    status, shown = self.run_on_terminal(*args, columns=columns, stdin=source)
                self.assertEqual(status, 0, shown)
                self.assertTrue(shown.endswith(b"\r\n"), shown)
                lines = [re.sub(rb"\x1b\[K", b"", line) for line in shown.rstrip(b"\r\n").split(b"\r") if line]
                self.assertNotEqual(lines, [])
                for line in lines:
                    self.assertLess(len(line.decode()), columns, line)
                self.assertEqual(b"100%" in lines[-1], percentage, lines[-1])
        status, shown = self.run_on_terminal("gzip", "-f", "--no-progress", "source")
        self.assertEqual((status, shown), (0, b""))
        # Standard output on that same terminal: the data alone, with no bar drawn into it.
        self.write("source.gz", gzip_bytes(LINES))
        status, shown = self.run_on_terminal("gunzip", "-c", "source.gz", streams=("stdout", "stderr"))
        self.assertEqual(status, 0, shown)
        self.assertEqual(shown.replace(b"\r\n", b"\n"), LINES)


class FileOperandsTest(ZuvTestCase):
    """What the four data commands share: output names, several files, standard streams,
    existing outputs, terminals, and what the output keeps of its source."""
    DATA = {"gzip": LINES, "compress": SAMPLE_BYTES}

    def inputs(self):
        """(command, input name, its data, the output's name, the output's data)."""
        gz, zuv = gzip_bytes(LINES), self.container(SAMPLE_BYTES)
        return [("gzip", "f", LINES, "f.gz", None), ("gunzip", "f.gz", gz, "f", LINES),
                ("compress", "f", SAMPLE_BYTES, "f.zuv", zuv), ("uncompress", "f.zuv", zuv, "f", SAMPLE_BYTES)]

    def check_output(self, command, name, data):
        if data is not None:
            self.assertEqual(self.read(name), data)
        else:
            self.assertEqual(gzip_bytes(self.read(name), "-d"), LINES)

    def test_outputs_are_named_after_each_file_and_keep_its_mode_and_time(self):
        for command, source, data, output, expected in self.inputs():
            with self.subTest(command):
                self.remove("f", "f.gz", "f.zuv", "g", "g.gz", "g.zuv")
                self.write(source, data)
                os.chmod(self.path(source), 0o604)
                os.utime(self.path(source), (1_000_000_000, 1_234_567_890))
                if os.geteuid() == 0:  # only root can give a file away, and keep that owner for the output
                    os.chown(self.path(source), 12345, 23456)
                second = source.replace("f", "g")
                self.write(second, data)
                result = self.zuv(command, "-k", source, second)
                self.assertExit(result, 0)
                self.assertEqual(result.stderr, b"")
                self.check_output(command, output, expected)
                self.check_output(command, output.replace("f", "g"), expected)
                self.assertEqual(self.read(source), data)  # the source stays
                info = os.stat(self.path(output))
                self.assertEqual((stat.S_IMODE(info.st_mode), info.st_mtime), (0o604, 1_234_567_890))
                if os.geteuid() == 0:
                    self.assertEqual((info.st_uid, info.st_gid), (12345, 23456))
                self.assertEqual(temporary_files(self.work), [])

    def test_standard_input_and_output(self):
        for command, source, data, output, expected in self.inputs():
            for args, stdin in [([], data), (["-"], data), (["-c", source], b""), (["-o", "-", source], b"")]:
                with self.subTest(command=command, args=args):
                    self.write(source, data)
                    self.remove(output)
                    result = self.zuv(command, *args, stdin=stdin)
                    self.assertExit(result, 0)
                    self.assertFalse(os.path.exists(self.path(output)))
                    self.write("streamed", result.stdout)
                    self.check_output(command, "streamed", expected)
            with self.subTest(command=command, args="-o OUT from standard input"):
                self.assertExit(self.zuv(command, "-f", "-o", "OUT", stdin=data), 0)
                self.check_output(command, "OUT", expected)
                self.assertEqual(stat.S_IMODE(os.stat(self.path("OUT")).st_mode), 0o666 & ~current_umask())

    def test_an_existing_output_is_replaced_only_with_force(self):
        for command, source, data, output, expected in self.inputs():
            with self.subTest(command):
                self.write(source, data)
                self.write(output, b"precious")
                result = self.zuv(command, source)
                self.assertExit(result, OUTPUT_EXISTS)
                self.assertEqual(result.stderr, b"zuv: %s already exists; not overwritten\n" % output.encode())
                self.assertEqual(self.read(output), b"precious")
                self.assertExit(self.zuv(command, "-f", source), 0)
                self.check_output(command, output, expected)
                # Not even -f replaces what is not an ordinary file.
                self.remove(output)
                os.mkfifo(self.path(output))
                result = self.zuv(command, "-f", source)
                self.assertExit(result, OUTPUT_EXISTS)
                self.assertEqual(result.stderr, b"zuv: %s is not a regular file; not overwritten\n" % output.encode())
                self.assertTrue(stat.S_ISFIFO(os.lstat(self.path(output)).st_mode))
                self.remove(output)

    def test_unknown_suffix_and_missing_files_end_only_that_file(self):
        for command, source, data, output, expected in self.inputs():
            with self.subTest(command):
                self.remove(output)
                self.write(source, data)
                self.write("notes.txt", b"text")
                result = self.zuv(command, "missing" + SUFFIX.get(command, SUFFIX.get(INVERSE[command])), source)
                self.assertExit(result, CANNOT_READ)
                self.assertIn(b": No such file or directory\n", result.stderr)
                self.check_output(command, output, expected)
                if command in ("gunzip", "uncompress"):
                    result = self.zuv(command, "notes.txt")
                    self.assertExit(result, USAGE)
                    self.assertEqual(result.stderr, b"zuv: notes.txt: unknown suffix -- ignored\n")

    def test_one_failure_has_one_status_and_message_in_every_command(self):
        gz, zuv = gzip_bytes(LINES), self.container(SAMPLE_BYTES)
        self.write("f", LINES)
        self.write("f.gz", gz)
        self.write("f.zuv", zuv)
        commands = {"gzip": "f", "gunzip": "f.gz", "compress": "f", "uncompress": "f.zuv", "test": "f.gz",
                    "list": "f.gz"}
        for command, source in commands.items():
            with self.subTest(command, failure="missing FILE"):
                missing = self.zuv(command, "missing" + os.path.splitext(source)[1])
                self.assertExit(missing, CANNOT_READ)
                self.assertRegex(missing.stderr, rb"^zuv: missing(\.\w+)?: No such file or directory\n$")
            with self.subTest(command, failure="usage"):
                usage = self.zuv(command, "--no-such-option", source)
                self.assertExit(usage, USAGE)
                self.assertTrue(usage.stderr.startswith(b"zuv: "), usage.stderr)
            if command == "test":
                continue
            with self.subTest(command, failure="full disk"):
                args = [command, source] if command == "list" else [command, "-c", source]
                with open("/dev/full", "wb") as full:
                    result = subprocess.run([ZUV, *args], stdin=subprocess.DEVNULL, stdout=full,
                                            stderr=subprocess.PIPE, cwd=self.work, env=self.env(), timeout=120)
                self.assertExit(result, WRITE_INCOMPLETE)
                self.assertEqual(result.stderr, b"zuv: stdout: No space left on device\n")
        for args in ([], ["--no-such-option"], ["no-such-command"]):
            with self.subTest(args):
                result = self.zuv(*args)
                self.assertExit(result, USAGE)
                self.assertTrue(result.stderr.startswith(b"zuv: "), result.stderr)

    def test_rm_removes_file_only_after_a_whole_success(self):
        for command, source, data, output, expected in self.inputs():
            with self.subTest(command):
                self.remove(source, output)
                self.write(source, data)
                self.assertExit(self.zuv(command, "--rm", "-c", source), 0)
                self.assertEqual(self.read(source), data)  # standard output: FILE stays
                self.write(output, b"precious")
                self.assertExit(self.zuv(command, "--rm", source), OUTPUT_EXISTS)
                self.assertEqual((self.read(source), self.read(output)), (data, b"precious"))
                self.assertExit(self.zuv(command, "--rm", "-k", source), USAGE)
                self.assertExit(self.zuv(command, "--rm", "-f", source), 0)
                self.assertFalse(os.path.lexists(self.path(source)))
                self.check_output(command, output, expected)
        packed = gzip_bytes(LINES)
        self.write("text", "€ and ☃\n".encode())
        for name, data, args, status in (("cut.gz", packed[:-4], ["gunzip"], 3),
                                         ("garbage.gz", packed + b"junk", ["gunzip"], TRAILING_GARBAGE),
                                         ("text", None, ["compress", "--text"], 0)):
            with self.subTest(name):
                if data is not None:
                    self.write(name, data)
                self.assertExit(self.zuv(*args, "--rm", name), status)
                self.assertTrue(os.path.exists(self.path(name)))  # kept: the output lacks part of it

    def test_compressed_data_and_terminals(self):
        self.write("f", LINES)
        self.write("f.gz", gzip_bytes(LINES))
        cases = [
            # (arguments, streams on the terminal, exit status)
            (["gzip", "-c", "f"], ("stdout",), USAGE),
            (["compress", "f", "-c"], ("stdout",), USAGE),
            (["gunzip"], ("stdin",), USAGE),
            (["gzip", "-c", "-f", "f"], ("stdout",), 0),
            (["compress", "--text", "-c", "f"], ("stdout",), 0),
            (["gunzip", "-c", "f.gz"], ("stdout",), 0),
        ]
        for args, streams, status in cases:
            with self.subTest(args=args):
                result, shown = self.run_on_terminal(*args, streams=(*streams, "stderr"))
                self.assertEqual(result, status, shown)
                if status == USAGE:
                    self.assertIn(b"compressed data not", shown)


class SignalsTest(ZuvTestCase):
    def wait_for_temporary_file(self, job, feed):
        deadline = time.monotonic() + 30
        while not temporary_files(self.work) and time.monotonic() < deadline and job.poll() is None:
            feed()
            time.sleep(0.02)
        self.assertNotEqual(temporary_files(self.work), [], "no temporary file appeared")
        # The temporary file is private from the start.
        self.assertEqual(stat.S_IMODE(os.stat(self.path(temporary_files(self.work)[0])).st_mode), 0o600)

    def test_a_termination_signal_removes_the_unfinished_output_and_ends_zuv(self):
        # A FIFO as the job's source keeps it running until the test stops feeding it. Opened
        # read-write, it never blocks and never reports the end of the data.
        fifo = self.path("source")
        os.mkfifo(fifo)
        feed = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)

        def feed_fifo():
            try:
                os.write(feed, b"%08d" % time.monotonic_ns() * 512)
            except BlockingIOError:
                pass

        cases = [(["gzip", "--no-progress", "-o", "DEST", "source"], subprocess.DEVNULL),
                 (["compress", "-o", "DEST"], subprocess.PIPE)]
        try:
            for args, stdin in cases:
                for sig in (signal.SIGINT, signal.SIGTERM):
                    with self.subTest(args=args, signal=sig.name):
                        job = subprocess.Popen([ZUV, *args], cwd=self.work, env=self.env(), stdin=stdin,
                                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                        try:
                            self.wait_for_temporary_file(job, feed_fifo)
                            job.send_signal(sig)
                            _, stderr = job.communicate(timeout=30)
                        finally:
                            if job.poll() is None:
                                job.kill()
                                job.wait()
                        self.assertEqual(job.returncode, -sig, stderr.decode(errors="replace"))
                        self.assertEqual(sorted(os.listdir(self.work)), ["source"])
        finally:
            os.close(feed)


class CheckCommandsTest(ZuvTestCase):
    def setUp(self):
        super().setUp()
        self.packed = gzip_bytes(LINES)
        self.files = {
            "good.gz": self.packed,
            "two.gz": self.packed + gzip_bytes(b"tail\n"),
            "bytes.zuv": self.container(SAMPLE_BYTES),
            "text.zuv": self.container(SAMPLE_TEXT.encode(), "--text"),
            "cut.gz": self.packed[:-4],
            "garbage.gz": self.packed + b"junk",
            "cut.zuv": self.container(SAMPLE_BYTES)[:-3],
            "plain.txt": b"just text\n",
        }
        for name, data in self.files.items():
            self.write(name, data)

    def test_test_checks_without_writing(self):
        cases = [("good.gz", 0), ("two.gz", 0), ("bytes.zuv", 0), ("text.zuv", 0), ("cut.gz", 3),
                 ("garbage.gz", TRAILING_GARBAGE), ("cut.zuv", 3), ("plain.txt", 2), ("missing", CANNOT_READ)]
        before = sorted(os.listdir(self.work))
        for name, status in cases:
            for stdin in (False, True):
                if stdin and name == "missing":
                    continue
                with self.subTest(name, stdin=stdin):
                    result = self.zuv("test", "-", stdin=self.files[name]) if stdin else self.zuv("test", name)
                    self.assertExit(result, status)
                    self.assertEqual(result.stdout, b"")
                    self.assertEqual(result.stderr == b"", status == 0, result.stderr)
        self.assertEqual(sorted(os.listdir(self.work)), before)
        # Several files: each is tested, the first failure gives the status.
        result = self.zuv("test", "good.gz", "cut.zuv", "plain.txt", "text.zuv")
        self.assertExit(result, 3)
        self.assertEqual(len(result.stderr.splitlines()), 2)

    def test_list_shows_lengths_ratios_and_checksums(self):
        result = self.zuv("list", "good.gz", "plain.txt", "bytes.zuv", "text.zuv")
        self.assertExit(result, 2)
        self.assertEqual(result.stderr, b"zuv: plain.txt: is neither a ZUV container nor a gzip file\n")
        rows = [line.split() for line in result.stdout.decode().splitlines()]
        self.assertEqual(rows[0], ["declared", "stored", "ratio", "checksum", "format", "name"])
        zuv_header = [part.decode() for part in self.files["bytes.zuv"].split(b",")[:2]]
        text_header = [part.decode() for part in self.files["text.zuv"].split(b",")[:2]]
        stored = {name: str(len(data)) for name, data in self.files.items()}
        self.assertEqual(rows[1], [str(len(LINES)), stored["good.gz"],
                                   "%.1f%%" % (100 * (1 - (len(self.packed) - 18) / len(LINES))),
                                   "%08x" % zlib.crc32(LINES), "gzip", "good.gz"])
        self.assertEqual(rows[2][:2] + rows[2][3:], [zuv_header[0][3:], stored["bytes.zuv"], zuv_header[1], "zuv",
                                                     "bytes.zuv"])
        self.assertEqual(rows[3][:2] + rows[3][3:], [text_header[0][3:], stored["text.zuv"], text_header[1], "zuv",
                                                     "text.zuv"])
        total_declared = len(LINES) + int(zuv_header[0][3:]) + int(text_header[0][3:])
        self.assertEqual(rows[4][:2] + rows[4][3:], [str(total_declared), str(sum(
            len(self.files[name]) for name in ("good.gz", "bytes.zuv", "text.zuv"))), "(totals)"])

    def test_list_decompresses_every_member(self):
        second, third = gzip_bytes(b"tail\n"), BesideGzipTest.gzip_member(b"", 0x08, b"empty\0")
        data = LINES + b"tail\n"
        cases = [
            # (name, the file, declared length, CRC-32, header and trailer bytes, exit status)
            ("two members", self.packed + second, len(data), zlib.crc32(data), 36, 0),
            ("three, one empty and named", self.packed + third + second, len(data), zlib.crc32(data), 60, 0),
            ("padded with zeros", self.packed + second + bytes(70000), len(data), zlib.crc32(data), 36, 0),
            ("trailing garbage", self.packed + b"\0junk", len(LINES), zlib.crc32(LINES), 18, TRAILING_GARBAGE),
        ]
        for name, packed, declared, crc, framing, status in cases:
            for stdin in (False, True):
                with self.subTest(name, stdin=stdin):
                    self.write("f.gz", packed)
                    result = self.zuv("list", stdin=packed) if stdin else self.zuv("list", "f.gz")
                    self.assertExit(result, status)
                    ratio = "%.1f%%" % (100 * (declared - (len(packed) - framing)) / declared)
                    self.assertEqual(result.stdout.decode().splitlines()[1].split()[:5],
                                     [str(declared), str(len(packed)), ratio, "%08x" % crc, "gzip"])
                    self.assertEqual(result.stderr != b"", status != 0, result.stderr)
        # Damaged or cut anywhere: nothing listed for that file.
        for packed in (self.packed[:-4], self.packed + second[:-1], self.packed[:30], self.packed[:12],
                       self.packed + b"\x1f"):
            with self.subTest(cut=len(packed)):
                self.write("f.gz", packed)
                result = self.zuv("list", "f.gz")
                self.assertExit(result, 3)
                self.assertEqual(result.stdout.decode().splitlines()[1:], [])
                self.assertEqual(result.stderr, b"zuv: f.gz holds damaged or truncated gzip data\n")


class InfoCommandsTest(ZuvTestCase):
    COMMANDS = ("compress", "uncompress", "gzip", "gunzip", "test", "list", "cpuinfo", "about", "help")

    def test_cpuinfo_prints_three_texts(self):
        result = self.zuv("cpuinfo")
        self.assertExit(result, 0)
        lines = result.stdout.decode().splitlines()
        self.assertEqual([line.split(":")[0] for line in lines], ["Speed", "Vendor", "Brand"])
        for line in lines:
            self.assertNotEqual(line.split(":", 1)[1].strip(), "", line)

    def test_version_is_the_full_version_at_the_top_and_after_every_command(self):
        for args in (["--version"], ["-V"], *([command, flag] for command in self.COMMANDS for flag in ("--version", "-V"))):
            with self.subTest(args):
                result = self.zuv(*args)
                self.assertExit(result, 0)
                self.assertEqual(result.stdout, b"zuv (ZUVStringCompress) 1.3.0\n")
                self.assertEqual(result.stderr, b"")

    def test_help_shows_an_example_of_every_command_and_the_exit_statuses(self):
        general = self.zuv("--help")
        self.assertExit(general, 0)
        self.assertEqual(self.zuv("help").stdout, general.stdout)
        self.assertEqual([status for status, _ in self.help_statuses(general.stdout)],
                         [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 27, 64, 65, 70, 73, 75, 255])
        self.assertIn(b"\n  zuv -dc ", general.stdout)
        for command in self.COMMANDS:
            with self.subTest(command):
                self.assertIn(b"\n  zuv %s " % command.encode(), general.stdout)
                own = self.zuv(command, "--help")
                self.assertExit(own, 0)
                self.assertIn(b"Example:\n  zuv %s" % command.encode(), own.stdout)
                self.assertEqual(self.zuv("help", command).stdout, own.stdout)
        self.assertExit(self.zuv("help", "nothing"), USAGE)

    @staticmethod
    def help_statuses(text):
        """The help's exit-status table: (status, meaning) with each meaning's lines joined."""
        rows = []
        for line in text.decode().split("Exit status")[1].splitlines()[1:]:
            match = re.match(r"  (\d+) +(.*)", line)
            if match:
                rows.append((int(match.group(1)), match.group(2)))
            elif line.startswith(" " * 11) and rows:
                rows[-1] = (rows[-1][0], rows[-1][1] + " " + line.strip())
            else:
                break
        return rows

    def test_the_manual_page_and_the_readme_have_the_exit_statuses_of_the_help(self):
        expected = self.help_statuses(self.zuv("--help").stdout)
        with open(MANUAL_PAGE, encoding="utf-8") as page:
            section = page.read().split(".SH EXIT STATUS")[1].split("\n.SH ")[0]
        entries = re.findall(r"^\.B (\d+)\n(.*?)(?=^\.TP|^\.PP|\Z)", section, re.MULTILINE | re.DOTALL)
        plain = [(int(status), re.sub(r"\\f[BIRP]", "", " ".join(text.split())).replace("\\-", "-"))
                 for status, text in entries]
        self.assertEqual(plain, expected)
        with open(README, encoding="utf-8") as readme:
            # The table runs from its header to the first blank line.
            table = readme.read().split("| exit status | meaning |")[1].split("\n\n")[0]
        rows = [(int(status), meaning) for status, meaning in re.findall(r"^\| (\d+) \| (.*) \|$", table, re.MULTILINE)]
        self.assertEqual(rows, expected)

    def test_about_without_display_shows_its_texts_on_stderr(self):
        result = self.zuv("about")
        self.assertExit(result, 0)
        self.assertIn(b"ZUVStringCompress", result.stderr)

    def test_no_subcommand_is_a_usage_error(self):
        self.assertExit(self.zuv(), USAGE)


class OutputSafetyTest(ZuvTestCase):
    """The data commands' outputs: what happens at OUT's name, and what an output that
    cannot be finished leaves behind."""

    def test_a_link_at_the_output_name_is_replaced_never_written_through(self):
        for command, source, data, output, expected in FileOperandsTest.inputs(self):
            # (arguments, the output's name, standard input)
            for args, name, stdin in (([source], output, b""), (["-o", "OUT", source], "OUT", b""),
                                      (["-o", "OUT"], "OUT", data)):
                with self.subTest(command, args=args):
                    self.remove(name, source, "precious", "missing")
                    self.write(source, data)
                    self.write("precious", b"precious")
                    os.chmod(self.path("precious"), 0o600)
                    os.symlink("precious", self.path(name))
                    result = self.zuv(command, *args, stdin=stdin)
                    self.assertExit(result, OUTPUT_EXISTS)
                    self.assertEqual(result.stderr, b"zuv: %s already exists; not overwritten\n" % name.encode())
                    self.assertTrue(os.path.islink(self.path(name)))

                    self.assertExit(self.zuv(command, "-f", *args, stdin=stdin), 0)
                    self.assertFalse(os.path.islink(self.path(name)))
                    FileOperandsTest.check_output(self, command, name, expected)
                    self.assertEqual(self.read("precious"), b"precious")
                    self.assertEqual(stat.S_IMODE(os.stat(self.path("precious")).st_mode), 0o600)
                    if stdin:  # a new file's permission bits, not those of what the link named
                        self.assertEqual(stat.S_IMODE(os.stat(self.path(name)).st_mode), 0o666 & ~current_umask())

                    # A link to nothing: replaced too, and nothing made where it pointed.
                    self.remove(name)
                    os.symlink("missing", self.path(name))
                    self.assertExit(self.zuv(command, "-f", *args, stdin=stdin), 0)
                    self.assertFalse(os.path.lexists(self.path("missing")))
                    FileOperandsTest.check_output(self, command, name, expected)
                    self.assertEqual(temporary_files(self.work), [])

    def test_an_output_that_appears_during_the_job_is_kept_without_force(self):
        for command, source, data, output, expected in FileOperandsTest.inputs(self):
            for force in ([], ["-f"]):
                with self.subTest(command, force=force):
                    self.remove("OUT")
                    # From standard input, so the job cannot end before the test has made OUT.
                    job = subprocess.Popen([ZUV, command, *force, "-o", "OUT"], cwd=self.work, env=self.env(),
                                           stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                    try:
                        SignalsTest.wait_for_temporary_file(self, job, lambda: None)
                        self.write("OUT", b"appeared")
                        _, stderr = job.communicate(input=data, timeout=60)
                    finally:
                        if job.poll() is None:
                            job.kill()
                            job.wait()
                    if force:
                        self.assertEqual(job.returncode, 0, stderr)
                        FileOperandsTest.check_output(self, command, "OUT", expected)
                    else:
                        self.assertEqual(job.returncode, OUTPUT_EXISTS, stderr)
                        self.assertEqual(stderr, b"zuv: OUT already exists; not overwritten\n")
                        self.assertEqual(self.read("OUT"), b"appeared")
                    self.assertEqual(temporary_files(self.work), [])

    def test_damaged_gzip_data_leaves_no_output(self):
        packed = gzip_bytes(LINES)
        self.write("cut.gz", packed[: len(packed) // 2])
        streamed = self.zuv("gunzip", "-c", "cut.gz")
        self.assertExit(streamed, 3)
        self.assertEqual(streamed.stderr, b"zuv: cut.gz holds damaged or truncated gzip data; "
                                          b"the data before the damage was written\n")
        self.assertTrue(LINES.startswith(streamed.stdout))
        self.assertGreater(len(streamed.stdout), 0)
        # (arguments, the output's name, what it held before: None for nothing)
        for args, name, before in ((["cut.gz"], "cut", None), (["-f", "-o", "DEST", "cut.gz"], "DEST", b"previous"),
                                   (["-o", "DEST", "-"], "DEST", None)):
            with self.subTest(args=args):
                self.remove("cut", "DEST")
                if before is not None:
                    self.write(name, before)
                result = self.zuv("gunzip", *args, stdin=self.read("cut.gz"))
                self.assertExit(result, 3)
                source = b"stdin" if "-" in args else b"cut.gz"
                self.assertEqual(result.stderr, b"zuv: %s holds damaged or truncated gzip data; nothing was written to "
                                                b"%s (zuv gunzip -c gives the %d bytes before the damage)\n"
                                 % (source, name.encode(), len(streamed.stdout)))
                if before is None:
                    self.assertFalse(os.path.lexists(self.path(name)))
                else:
                    self.assertEqual(self.read(name), before)
                self.assertEqual(temporary_files(self.work), [])

    def test_a_file_size_limit_fails_the_write_and_leaves_no_temporary_file(self):
        import resource
        data = random_bytes(1 << 19)  # several blocks of 128 KiB, which do not compress
        self.write("big", data)
        self.write("big.zuv", self.container(data))  # also fills the engine cache before the limit
        self.write("big.gz", gzip_bytes(data))
        limit = 1 << 16

        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        before = sorted(os.listdir(self.work))
        cases = [(["compress", "big"], WRITE_INCOMPLETE), (["uncompress", "big.zuv"], WRITE_INCOMPLETE),
                 (["gzip", "big"], WRITE_INCOMPLETE), (["gunzip", "big.gz"], WRITE_INCOMPLETE),
                 (["gzip", "--threads", "4", "big"], WRITE_INCOMPLETE)]
        for args, status in cases:
            with self.subTest(args=args):
                result = self.zuv(*args[:-1], "-o", "OUT", args[-1], preexec_fn=limit_file_size)
                self.assertExit(result, status)
                self.assertTrue(result.stderr.startswith(b"zuv: OUT: "), result.stderr)
                if args[0] in ("compress", "uncompress"):
                    self.assertEqual(result.stderr, b"zuv: OUT: File too large\n")
                self.assertEqual(sorted(os.listdir(self.work)), before)


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


class InputSourcesTest(ZuvTestCase):
    """Standard streams that zuv was started without, and sources that never end."""
    NEITHER = b"is neither a ZUV container nor a gzip file"

    def setUp(self):
        super().setUp()
        self.write("f", LINES)
        self.write("f.gz", gzip_bytes(LINES))
        self.write("cut.gz", gzip_bytes(LINES)[:-100])

    def run_zuv(self, *args, stdin=subprocess.DEVNULL, **kwargs):
        """zuv reading standard input from a file. A hang ends in TimeoutExpired, which fails
        the test."""
        return subprocess.run([ZUV, *args], stdin=stdin, capture_output=True, cwd=self.work, env=self.env(),
                              timeout=120, **kwargs)

    def run_without(self, descriptor, *args):
        """zuv with the descriptor closed, as the shell's >&- or <&- leaves it."""
        return self.run_zuv(*args, preexec_fn=lambda: os.close(descriptor))

    def test_a_closed_stream_fails_the_command_that_needs_it_at_once(self):
        stdin, stdout = 0, 1
        # The same status for the same stream in every command.
        cases = [(stdout, ["gunzip", "-c", "f.gz"]), (stdout, ["gzip", "-c", "f"]), (stdout, ["compress", "-c", "f"]),
                 (stdout, ["uncompress", "-o", "-", "x.zuv"]), (stdout, ["list", "f.gz"]), (stdout, ["cpuinfo"]),
                 (stdin, ["gzip"]), (stdin, ["gunzip", "-"]), (stdin, ["compress"]), (stdin, ["uncompress"]),
                 (stdin, ["test"]), (stdin, ["list"])]
        self.write("x.zuv", self.container(SAMPLE_BYTES))
        before = sorted(os.listdir(self.work))
        for descriptor, args in cases:
            with self.subTest(args, closed=descriptor):
                result = self.run_without(descriptor, *args)
                self.assertExit(result, (CANNOT_READ, WRITE_INCOMPLETE)[descriptor])
                self.assertEqual(result.stderr, b"zuv: %s: Bad file descriptor\n" % (b"stdin", b"stdout")[descriptor])
        self.assertEqual(sorted(os.listdir(self.work)), before)

    def test_commands_that_do_not_use_the_closed_stream_run_normally(self):
        result = self.run_without(1, "gzip", "-f", "f")
        self.assertExit(result, 0)
        self.assertEqual(gzip_bytes(self.read("f.gz"), "-d"), LINES)
        self.assertExit(self.run_without(1, "test", "f.gz"), 0)
        self.assertExit(self.run_without(0, "compress", "-o", "f.zuv", "f"), 0)
        restored = self.run_without(0, "gunzip", "-c", "f.gz")
        self.assertExit(restored, 0)
        self.assertEqual(restored.stdout, LINES)
        # Without standard error: the data still flows and failures still give their status.
        for args, status, output in ((["gunzip", "-c", "f.gz"], 0, LINES), (["uncompress", "-c", "f.zuv"], 0, LINES),
                                     (["gunzip", "-c", "cut.gz"], 3, None),
                                     (["compress", "-c", "missing"], CANNOT_READ, b"")):
            with self.subTest(args, closed=2):
                result = self.run_without(2, *args)
                self.assertEqual(result.returncode, status)
                if output is not None:
                    self.assertEqual(result.stdout, output)

    def test_devices_and_sockets_are_refused_when_the_output_is_named_after_them(self):
        for name, target in (("zero", "/dev/zero"), ("null", "/dev/null"), ("empty.gz", "/dev/null"),
                             ("empty.zuv", "/dev/null")):
            os.symlink(target, self.path(name))
        server = socket.socket(socket.AF_UNIX)
        self.addCleanup(server.close)
        server.bind(self.path("sock"))
        before = sorted(os.listdir(self.work))
        for command, name in (("gzip", "zero"), ("gzip", "null"), ("compress", "null"), ("gunzip", "empty.gz"),
                              ("uncompress", "empty.zuv"), ("gzip", "sock"), ("compress", "sock")):
            with self.subTest(command, name=name):
                result = self.zuv(command, name)
                self.assertExit(result, USAGE)
                self.assertEqual(result.stderr, b"zuv: %s is not a directory or a regular file - ignored\n" % name.encode())
        self.assertEqual(sorted(os.listdir(self.work)), before)
        # -f reads the device all the same, and -c names no output after it.
        self.assertExit(self.zuv("gzip", "-f", "null"), 0)
        self.assertEqual(gzip_bytes(self.read("null.gz"), "-d"), b"")
        self.assertExit(self.zuv("compress", "-c", "null"), 5)
        # A named pipe is read.
        os.mkfifo(self.path("fifo"))
        writer = threading.Thread(target=self.write, args=("fifo", LINES))
        writer.start()
        try:
            self.assertExit(self.zuv("compress", "fifo"), 0)
        finally:
            writer.join()
        self.assertEqual(self.zuv("uncompress", "-c", "fifo.zuv").stdout, LINES)

    def test_in_memory_commands_stop_past_the_largest_container(self):
        largest = b"a container holds at most 2147483647\n"
        # One byte more than a container declares, without its bytes on disk: refused unread.
        with open(self.path("huge.zuv"), "wb") as huge:
            huge.truncate(2147483648)
        before = sorted(os.listdir(self.work))
        with open("/dev/zero", "rb") as zeros:
            cases = [(["compress", "-o", "packed", "/dev/zero"], subprocess.DEVNULL, b"/dev/zero: too large for a "
                      b"container: more than 2147483647 bytes; "),
                     (["uncompress", "-c"], zeros, b"stdin: too large for a container: more than 2147483647 bytes; "),
                     (["uncompress", "-c", "huge.zuv"], subprocess.DEVNULL,
                      b"huge.zuv: too large for a container: 2147483648 bytes; ")]
            for args, stdin, reason in cases:
                with self.subTest(args):
                    result = self.run_zuv(*args, stdin=stdin)
                    self.assertExit(result, TOO_LARGE)
                    self.assertEqual(result.stderr, b"zuv: " + reason + largest)
                    self.assertEqual(result.stdout, b"")
        self.assertEqual(sorted(os.listdir(self.work)), before)

    def test_list_and_test_answer_from_the_head_of_the_source(self):
        with open("/dev/zero", "rb") as zeros:
            for command in ("list", "test"):
                for args, stdin, name in (([command, "/dev/zero"], subprocess.DEVNULL, b"/dev/zero"),
                                          ([command], zeros, b"stdin")):
                    with self.subTest(args):
                        result = self.run_zuv(*args, stdin=stdin)
                        self.assertExit(result, 2)
                        self.assertEqual(result.stderr, b"zuv: %s: %s\n" % (name, self.NEITHER))



class BesideGzipTest(ZuvTestCase):
    """zuv run beside GNU gzip on the same files: each case is a command line for each, with
    gzip's exit status and zuv's. The folders must end the same (names, and the content of
    every file that is not gzip data), and so must standard output when it is not gzip data, and
    the messages but for the program's name."""
    PACKED = gzip_bytes(b"hello\n")

    def beside(self, files, gzip_args, zuv_args):
        outcomes = {}
        for tool, args in (("gzip", ["gzip", *gzip_args]), ("zuv", [ZUV, *zuv_args])):
            folder = tempfile.mkdtemp(dir=self.root)
            for name, data in files.items():  # bytes: a file's content; text: a link's target
                os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
                if isinstance(data, str):
                    os.symlink(data, os.path.join(folder, name))
                    continue
                with open(os.path.join(folder, name), "wb") as file:
                    file.write(data)
            run = subprocess.run(args, cwd=folder, env=self.env(), stdin=subprocess.DEVNULL, capture_output=True,
                                 timeout=120)
            contents = {}
            for parent, _, names in os.walk(folder):
                for name in names:
                    path = os.path.join(parent, name)
                    with open(path, "rb") as file:
                        data = file.read()
                    contents[os.path.relpath(path, folder)] = None if data.startswith(b"\x1f\x8b") else data
            stdout = None if run.stdout.startswith(b"\x1f\x8b") else run.stdout
            outcomes[tool] = (run.returncode, run.stderr.decode(errors="replace").replace(tool + ": ", "PROGRAM: "),
                              contents, stdout)
        return outcomes["gzip"], outcomes["zuv"]

    def check_cases(self, cases, same_output=True, same_messages=True):
        for name, files, gzip_args, zuv_args, gzip_status, zuv_status in cases:
            with self.subTest(name, gzip=gzip_args, zuv=zuv_args):
                (gzip_code, gzip_said, gzip_folder, gzip_output), (zuv_code, zuv_said, zuv_folder, zuv_output) = \
                    self.beside(files, gzip_args, zuv_args)
                self.assertEqual(gzip_code, gzip_status, gzip_said)
                self.assertEqual(zuv_code, zuv_status, zuv_said)
                self.assertEqual(zuv_folder, gzip_folder)
                # Files found in a folder come in the order of the folder's entries for gzip.
                if same_messages:
                    self.assertEqual(sorted(zuv_said.splitlines()), sorted(gzip_said.splitlines()))
                if same_output:
                    self.assertEqual(zuv_output, gzip_output)

    def test_suffixes(self):
        plain, packed = {"a": b"hello\n"}, {"a.gz": self.PACKED}
        cases = [
            # (case, files, gzip's command line, zuv's, gzip's status, zuv's)
            ("already .gz", packed, ["-k", "a.gz"], ["gzip", "a.gz"], 0, 0),
            ("already .GZ", {"a.GZ": self.PACKED}, ["-k", "a.GZ"], ["gzip", "a.GZ"], 0, 0),
            ("already .tgz", {"a.tgz": self.PACKED}, ["-k", "a.tgz"], ["gzip", "a.tgz"], 0, 0),
            ("missing .gz", {}, ["-k", "missing.gz"], ["gzip", "missing.gz"], 1, CANNOT_READ),
            ("forced", packed, ["-k", "-f", "a.gz"], ["gzip", "-f", "a.gz"], 0, 0),
            ("-S to add", plain, ["-k", "-S", ".foo", "a"], ["gzip", "-S", ".foo", "a"], 0, 0),
            ("already -S", {"a.foo": self.PACKED}, ["-k", "-S", ".foo", "a.foo"], ["gzip", "-S", ".foo", "a.foo"], 0, 0),
            ("-S to remove", {"a.foo": self.PACKED}, ["-dk", "-S", ".foo", "a.foo"],
             ["gunzip", "-S", ".foo", "a.foo"], 0, 0),
            ("-S beside .gz", packed, ["-dk", "--suffix", ".foo", "a.gz"], ["gunzip", "--suffix", ".foo", "a.gz"], 0, 0),
            ("unknown suffix", {"a.foo": self.PACKED}, ["-dk", "a.foo"], ["gunzip", "a.foo"], 2, USAGE),
        ]
        for suffix in (".gz", ".GZ", ".Gz", "-gz", ".z", ".Z", "-z", "_z", ".tgz", ".TGZ", ".taz"):
            cases.append(("gunzip " + suffix, {"a" + suffix: self.PACKED}, ["-dk", "a" + suffix],
                          ["gunzip", "a" + suffix], 0, 0))
        self.check_cases(cases)
        # The tool's own container suffix, and an -S that names no file.
        self.write("a.zuv", self.container(b"hello"))
        result = self.zuv("compress", "a.zuv")
        self.assertExit(result, 0)
        self.assertEqual(result.stderr, b"zuv: a.zuv already has .zuv suffix -- unchanged\n")
        self.assertEqual(sorted(os.listdir(self.work)), ["a.zuv"])
        for bad in ("", "x/y"):
            with self.subTest(suffix=bad):
                self.assertExit(self.zuv("gzip", "-S", bad, "a.zuv"), USAGE)

    def test_gzip_flags_at_the_top_and_levels(self):
        packed, plain = {"a.gz": self.PACKED}, {"a": b"hello hello hello\n"}
        cases = [
            ("-d", packed, ["-dk", "a.gz"], ["-d", "a.gz"], 0, 0),
            ("--decompress", packed, ["-k", "--decompress", "a.gz"], ["--decompress", "a.gz"], 0, 0),
            ("--uncompress", packed, ["-k", "--uncompress", "a.gz"], ["--uncompress", "a.gz"], 0, 0),
            ("-dc", packed, ["-dc", "a.gz"], ["-dc", "a.gz"], 0, 0),
            ("-cd", packed, ["-cd", "a.gz"], ["-cd", "a.gz"], 0, 0),
            ("-fdS SUF", {"a.foo": self.PACKED}, ["-fdkS", ".foo", "a.foo"], ["-fdS", ".foo", "a.foo"], 0, 0),
            ("-d with -S=", {"a.foo": self.PACKED}, ["-dk", "--suffix=.foo", "a.foo"], ["-d", "--suffix=.foo", "a.foo"],
             0, 0),
            ("-d after an option", packed, ["-f", "-d", "-k", "a.gz"], ["-f", "-d", "a.gz"], 0, 0),
            ("-t", packed, ["-t", "a.gz"], ["-t", "a.gz"], 0, 0),
            ("--test", packed, ["--test", "a.gz"], ["--test", "a.gz"], 0, 0),
            ("-n", plain, ["-n", "-k", "a"], ["gzip", "-n", "a"], 0, 0),
            ("--rm", plain, ["a"], ["gzip", "--rm", "a"], 0, 0),
            ("-d --rm", packed, ["-d", "a.gz"], ["-d", "--rm", "a.gz"], 0, 0),
        ]
        self.check_cases(cases)
        self.check_cases([("-l", packed, ["-l", "a.gz"], ["-l", "a.gz"], 0, 0),
                          ("--list", packed, ["--list", "a.gz"], ["--list", "a.gz"], 0, 0)], same_output=False)
        self.write("a.gz", self.PACKED[:-3])  # what gzip and zuv say of it differs
        self.assertExit(self.zuv("-t", "a.gz"), 3)
        # -0 (which gzip lacks) stores: the deflate data holds the bytes as they are.
        self.write("b", b"stored as it is, stored as it is\n")
        self.assertExit(self.zuv("gzip", "-0", "b"), 0)
        self.assertIn(b"stored as it is, stored as it is", self.read("b.gz"))
        # A value that looks like a flag is the option's, and after "--" nothing is a flag.
        result = self.zuv("-d", "-S", "-l", "--", "-t-l")
        self.assertExit(result, CANNOT_READ)
        self.assertEqual((result.stdout, result.stderr), (b"", b"zuv: -t-l: No such file or directory\n"))

    def test_recursive_quiet_and_verbose(self):
        plain, packed = {"a": b"hello hello hello hello\n"}, {"a.gz": self.PACKED}
        tree = {"d/x": b"x\n", "d/e/a.gz": self.PACKED, "d/e/y": b"y\n", "d/e/f/b.gz": self.PACKED}
        cases = [
            ("-r", tree, ["-kr", "d"], ["gzip", "-r", "d"], 0, 0),
            ("-dr", tree, ["-dkr", "d"], ["-dr", "d"], 0, 0),
            ("-r of a file", plain, ["-kr", "a"], ["gzip", "-r", "a"], 0, 0),
            ("-tr", {"d/a.gz": self.PACKED, "d/e/b.gz": self.PACKED}, ["-tr", "d"], ["-tr", "d"], 0, 0),
            ("-q: no warning", packed, ["-qk", "a.gz"], ["gzip", "-q", "a.gz"], 0, 0),
            ("-q: trailing garbage", {"a.gz": self.PACKED + b"junk"}, ["-dkq", "a.gz"], ["-dq", "a.gz"], 2,
             TRAILING_GARBAGE),
            ("-v", plain, ["-vk", "a"], ["gzip", "-v", "a"], 0, 0),
            ("-dv", packed, ["-dvk", "a.gz"], ["-dv", "a.gz"], 0, 0),
            ("-tv", packed, ["-tv", "a.gz"], ["-tv", "a.gz"], 0, 0),
            ("-rv", tree, ["-rvk", "d"], ["gzip", "-rv", "d"], 0, 0),
        ]
        self.check_cases(cases)
        # -r with -o is refused: a folder gives several outputs.
        os.mkdir(self.path("d"))
        self.assertExit(self.zuv("gzip", "-r", "-o", "OUT", "d"), USAGE)

    def test_symbolic_links_as_file(self):
        plain, packed = {"a": b"hello\n", "L": "a"}, {"a.gz": self.PACKED, "L.gz": "a.gz"}
        cases = [
            ("gzip link", plain, ["-k", "L"], ["gzip", "L"], 1, CANNOT_READ),
            ("gunzip link", packed, ["-dk", "L.gz"], ["gunzip", "L.gz"], 1, CANNOT_READ),
            ("link with -f", plain, ["-kf", "L"], ["gzip", "-f", "L"], 0, 0),
            ("link with -c", plain, ["-c", "L"], ["gzip", "-c", "L"], 0, 0),
            ("gunzip link with -c", packed, ["-dc", "L.gz"], ["gunzip", "-c", "L.gz"], 0, 0),
            ("link in a folder", {"d/a": b"hello\n", "d/L": "a"}, ["-rk", "d"], ["gzip", "-r", "d"], 1, CANNOT_READ),
        ]
        self.check_cases(cases)

    def test_a_short_cut_gzip_file_is_damaged(self):
        # gzip: "unexpected end of file" (1); zuv: damaged data (3), and no output file.
        cases = []
        for length in (2, 3, 10, 15, 19, 20, 25):
            cut = {"c.gz": self.PACKED[:length]}
            cases += [("gunzip, %d bytes" % length, cut, ["-dk", "c.gz"], ["gunzip", "c.gz"], 1, 3),
                      ("test, %d bytes" % length, cut, ["-t", "c.gz"], ["test", "c.gz"], 1, 3)]
        cases.append(("another method", {"c.gz": b"\x1f\x8b\x07" + bytes(7)}, ["-t", "c.gz"], ["test", "c.gz"], 1, 9))
        self.check_cases(cases, same_messages=False)
        for length in (2, 15):
            for args in (["gunzip"], ["test"]):
                with self.subTest(args, length=length, stdin=True):
                    result = self.zuv(*args, stdin=self.PACKED[:length])
                    self.assertExit(result, 3)
                    self.assertEqual(result.stdout, b"")
                    self.assertIn(b"holds damaged or truncated gzip data", result.stderr)

    def test_zeros_after_the_last_member(self):
        # A tape pads its last block with zeros: passed over in silence, but only up to the
        # end of the file (more than one block of the reader here).
        padded = self.PACKED + bytes(300000)
        cases = [
            ("gunzip", {"a.gz": padded}, ["-dk", "a.gz"], ["gunzip", "a.gz"], 0, 0),
            ("test", {"a.gz": padded}, ["-t", "a.gz"], ["test", "a.gz"], 0, 0),
            ("-dc", {"a.gz": padded}, ["-dc", "a.gz"], ["-dc", "a.gz"], 0, 0),
            ("two members", {"a.gz": self.PACKED + padded}, ["-dk", "a.gz"], ["gunzip", "a.gz"], 0, 0),
            ("one zero", {"a.gz": self.PACKED + b"\0"}, ["-t", "a.gz"], ["test", "a.gz"], 0, 0),
        ]
        self.check_cases(cases)
        # Zeros followed by anything are trailing garbage (gzip puts a blank line before its
        # warning), and zeros alone are no gzip file. gzip -v warns of the padding too, and
        # ends with 2; zuv, its data whole, says "OK" and ends with 0.
        self.check_cases([
            ("-tv", {"a.gz": padded}, ["-tv", "a.gz"], ["-tv", "a.gz"], 2, 0),
            ("zeros then text", {"a.gz": padded + b"x"}, ["-dk", "a.gz"], ["gunzip", "a.gz"], 2,
             TRAILING_GARBAGE),
            ("zeros then a member", {"a.gz": padded + self.PACKED}, ["-t", "a.gz"], ["test", "a.gz"], 2,
             TRAILING_GARBAGE),
            ("zeros only", {"a.gz": bytes(512)}, ["-dk", "a.gz"], ["gunzip", "a.gz"], 1, 9),
        ], same_messages=False)

    def test_names_and_times_in_the_header(self):
        # -N compresses with FILE's base name and time, which gzip -dN restores, on one
        # thread and on several; -n after -N, and standard input, store neither.
        when = 1_234_567_890
        os.mkdir(self.path("d"))
        for args in (["-N"], ["-N", "-p", "3"], ["--name"]):
            with self.subTest(args):
                self.remove("a")
                self.write("d/a", b"hello\n")
                os.utime(self.path("d/a"), (when, when))
                self.assertExit(self.zuv("gzip", *args, "--rm", "d/a"), 0)
                os.rename(self.path("d/a.gz"), self.path("x.gz"))
                self.assertExit(subprocess.run(["gzip", "-dN", "x.gz"], cwd=self.work, capture_output=True), 0)
                self.assertEqual((self.read("a"), os.stat(self.path("a")).st_mtime), (b"hello\n", when))
        for args, stdin in ((["-N", "-n", "-c", "a"], b""), (["-N", "-c"], b"hello\n")):
            with self.subTest(args):
                self.assertEqual(self.zuv("gzip", *args, stdin=stdin).stdout[3:8], bytes(5))  # no flags, no time
        # gunzip -N names the output in FILE's folder after the base name the header stores.
        named = {name: self.gzip_member(b"hi\n", 0x08, name + b"\0", when)
                 for name in (b"stored", b"../up/x", b"/etc/evil", b"", b".", b"..")}
        cases = [(name.decode() or "empty", {"x.gz": data}, ["-dNk", "x.gz"], ["gunzip", "-N", "x.gz"], 0, 0)
                 for name, data in named.items() if name.strip(b".")]
        cases += [
            ("in a folder", {"sub/x.gz": named[b"stored"]}, ["-dNk", "sub/x.gz"], ["gunzip", "-N", "sub/x.gz"], 0, 0),
            ("none stored", {"x.gz": self.gzip_member(b"hi\n", 0, b"", when)}, ["-dNk", "x.gz"],
             ["-dN", "x.gz"], 0, 0),
            ("-N then -n", {"x.gz": named[b"stored"]}, ["-dNnk", "x.gz"], ["-dNn", "x.gz"], 0, 0),
            ("-c", {"x.gz": named[b"stored"]}, ["-dNc", "x.gz"], ["-dNc", "x.gz"], 0, 0),
        ]
        self.check_cases(cases)
        self.check_cases([(name.decode() or "empty", {"x.gz": named[name]}, ["-dNk", "x.gz"],
                           ["gunzip", "-N", "x.gz"], 1 if name == b"" else 2, 11) for name in (b"", b".", b"..")],
                         same_messages=False)
        # The stored time, also for -o OUT (not a stored time of 0).
        for name, args, data, expected in (("stored", ["x.gz"], named[b"stored"], when),
                                           ("OUT", ["-o", "OUT", "x.gz"], named[b"stored"], when),
                                           ("x", ["x.gz"], self.gzip_member(b"hi\n"), 1_000_000_000)):
            with self.subTest(name, time=expected):
                self.remove(name)
                self.write("x.gz", data)
                os.utime(self.path("x.gz"), (1_000_000_000, 1_000_000_000))
                self.assertExit(self.zuv("gunzip", "-N", *args), 0)
                self.assertEqual((self.read(name), os.stat(self.path(name)).st_mtime), (b"hi\n", expected))

    @staticmethod
    def gzip_member(data, flags=0, fields=b"", mtime=0):
        """One gzip member with the given header flags and the fields they announce (the
        header checksum, flag 2, is added here)."""
        deflate = zlib.compressobj(6, zlib.DEFLATED, -15)
        body = deflate.compress(data) + deflate.flush()
        header = b"\x1f\x8b\x08" + bytes([flags]) + struct.pack("<I", mtime) + bytes(2) + fields
        if flags & 0x02:
            header += struct.pack("<H", zlib.crc32(header) & 0xFFFF)
        return header + body + struct.pack("<II", zlib.crc32(data), len(data) & 0xFFFFFFFF)

    def test_list_deducts_the_header_from_the_ratio(self):
        text = b"a few words, a few words, a few words\n" * 3
        self.write("data", text)
        self.write("a-name-longer-than-the-first-sixty-four-bytes-that-list-looks-at.txt", text)
        files = {
            "named.gz": subprocess.run(["gzip", "-c", "data"], cwd=self.work, capture_output=True).stdout,
            "long.gz": subprocess.run(["gzip", "-c", "a-name-longer-than-the-first-sixty-four-bytes-that-list-"
                                       "looks-at.txt"], cwd=self.work, capture_output=True).stdout,
            "nameless.gz": gzip_bytes(text),
            # An extra field, a comment and a header checksum.
            "fields.gz": self.gzip_member(text, 0x16, b"\x04\x00abcd" + b"a comment\x00"),
            "small.gz": gzip_bytes(b"x"),
            "empty.gz": gzip_bytes(b""),
        }
        for name, data in files.items():
            self.write(name, data)
        for name in files:
            with self.subTest(name):
                listed = subprocess.run(["gzip", "-l", name], cwd=self.work, capture_output=True, check=True)
                compressed, uncompressed, ratio = listed.stdout.decode().splitlines()[1].split()[:3]
                result = self.zuv("list", name)
                self.assertExit(result, 0)
                self.assertEqual(result.stdout.decode().splitlines()[1].split()[:3], [uncompressed, compressed, ratio])


class LargeFilesTest(ZuvTestCase):
    """Files past what 32 bits count, made without their bytes: run on their own (cli_large_files)."""

    def test_list_tells_the_true_length_past_4_gib(self):
        # Zeros in pieces of 16 MiB, each ended with a full flush, so that one compressed
        # piece, written again and again, is the deflate data of all of them; then a tail.
        piece_size, tail = 1 << 24, b"past 4 GiB\n"
        count = (1 << 32) // piece_size + 1
        deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
        zeros = bytes(piece_size)
        piece = deflate.compress(zeros) + deflate.flush(zlib.Z_FULL_FLUSH)
        end = deflate.compress(tail) + deflate.flush()
        crc = 0
        for _ in range(count):
            crc = zlib.crc32(zeros, crc)
        crc = zlib.crc32(tail, crc)
        length = count * piece_size + len(tail)
        with open(self.path("big.gz"), "wb") as packed:
            packed.write(b"\x1f\x8b\x08\x00" + bytes(6))
            for _ in range(count):
                packed.write(piece)
            packed.write(end + struct.pack("<II", crc, length & 0xFFFFFFFF))
        result = self.zuv("list", "big.gz", timeout=600)
        self.assertExit(result, 0)
        self.assertEqual(result.stdout.decode().splitlines()[1].split()[::3], [str(length), "%08x" % crc])


class CompletionTest(ZuvTestCase):
    """The bash completion, run as bash runs it: COMP_WORDS and COMP_CWORD set, _zuv called."""
    COMMANDS = InfoCommandsTest.COMMANDS
    HIDDEN = {"-%d" % level for level in range(1, 9)} | {"--fast", "--best"}  # gzip's levels, not in --help

    def complete(self, line):
        words = line.split(" ")
        script = 'source "$0"; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _zuv; printf "%s\\n" "${COMPREPLY[@]}"'
        result = subprocess.run(["bash", "--norc", "-c", script, COMPLETION, *words], capture_output=True,
                                cwd=self.work, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        return set(result.stdout.decode().split())

    def test_options_of_each_command_are_those_of_its_help(self):
        for command in self.COMMANDS:
            with self.subTest(command):
                listed = self.zuv(command, "--help").stdout.decode()
                documented = set(re.findall(r"(?:^|[ ,])(--?[A-Za-z0-9][-A-Za-z0-9]*)", listed, re.MULTILINE))
                offered = self.complete("zuv %s -" % command)
                self.assertLessEqual(documented, offered)
                self.assertLessEqual(offered, documented | (self.HIDDEN if command == "gzip" else set()))
        self.assertEqual(self.complete("zuv -"), {"-h", "--help", "-V", "--version", "-d", "--decompress",
                                                  "--uncompress", "-t", "--test", "-l", "--list"})

    def test_commands_and_files_by_suffix(self):
        for name in ("plain", "a.gz", "b.TGZ", "c-gz", "d.zuv", "e.Z"):
            self.write(name, b"")
        os.mkdir(self.path("folder"))
        gzip_files = {"a.gz", "b.TGZ", "c-gz", "e.Z"}
        cases = [
            ("zuv ", set(self.COMMANDS)),
            ("zuv gu", {"gunzip"}),
            ("zuv help g", {"gzip", "gunzip"}),
            ("zuv gunzip ", gzip_files | {"folder"}),
            ("zuv -d ", gzip_files | {"folder"}),
            ("zuv -dc -S .x ", gzip_files | {"folder"}),
            ("zuv uncompress ", {"d.zuv", "folder"}),
            ("zuv test ", gzip_files | {"d.zuv", "folder"}),
            ("zuv -l ", gzip_files | {"d.zuv", "folder"}),
            ("zuv gzip ", {"plain", "a.gz", "b.TGZ", "c-gz", "d.zuv", "e.Z", "folder"}),
            ("zuv gunzip -o ", {"plain", "a.gz", "b.TGZ", "c-gz", "d.zuv", "e.Z", "folder"}),
            ("zuv gzip --level ", set("0123456789")),
            ("zuv gzip -S ", set()),
            ("zuv cpuinfo ", set()),
            ("zuv gzip --th", {"--threads"}),
        ]
        for line, expected in cases:
            with self.subTest(line):
                self.assertEqual(self.complete(line), expected)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--zuv", required=True)
    options, rest = parser.parse_known_args()
    ZUV = os.path.abspath(options.zuv)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
