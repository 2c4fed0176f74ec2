#!/usr/bin/env python3
"""Runs the built zuv tool: codec round trips and failures, gzip file jobs, info commands.

Usage: zuv_cli_test.py --zuv PATH [unittest arguments, e.g. a test class name]
Every test gets its own work folder and its own cache folder (XDG_RUNTIME_DIR, mode 0700).
"""
import argparse
import fcntl
import os
import pty
import re
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

ZUV = None

TRAILING_GARBAGE, USAGE, INVALID_TEXT, NO_INPUT, CONTROL_ERROR, CANNOT_WRITE, INTERRUPTED = 6, 64, 65, 66, 70, 73, 130

SAMPLE_BYTES = bytes(range(256)) * 40 + b"commas,,, and the end"
SAMPLE_TEXT = "Grüße, € — naïve café ™ «quotes» ÿ\n" * 50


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

    def zuv(self, *args, stdin=b"", env=None, **kwargs):
        return subprocess.run([ZUV, *args], input=stdin, capture_output=True, cwd=self.work,
                              env=env or self.env(), timeout=120, **kwargs)

    def path(self, name):
        return os.path.join(self.work, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as file:
            file.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as file:
            return file.read()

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


class CodecCommandsTest(ZuvTestCase):
    def test_round_trips_through_files_and_pipes(self):
        cases = [([], SAMPLE_BYTES), ([], b"x"), (["--text"], SAMPLE_TEXT.encode()), (["--text"], b"a")]
        for mode, data in cases:
            with self.subTest(mode=mode, size=len(data)):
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

    def test_failures_exit_with_their_code_and_leave_out_alone(self):
        packed = self.container(b"hello hello hello hello")
        header, checksum, payload = packed.split(b",", 2)
        declared = int(header[3:])
        cases = [
            # (name, arguments before "-o OUT", standard input, exit status, extra environment)
            ("not a container", ["uncompress"], b"hello world", 2, None),
            ("magic only", ["uncompress"], b"ZUV", 2, None),
            ("payload cut short", ["uncompress"], packed[:-5], 3, None),
            ("length one too many", ["uncompress"],
             b"ZUV%d,%s,%s" % (declared + 1, checksum, payload), 4, None),
            ("empty bytes to compress", ["compress"], b"", 5, None),
            ("empty bytes to uncompress", ["uncompress"], b"", 5, None),
            ("empty text to compress", ["compress", "--text"], b"", 1, None),
            ("empty text to uncompress", ["uncompress", "--text"], b"", 1, None),
            ("byte container as text", ["uncompress", "--text"], packed, INVALID_TEXT, None),
            ("Latin-1 bytes as text", ["compress", "--text"], b"caf\xe9", INVALID_TEXT, None),
            ("unknown option", ["compress", "--fast"], b"data", USAGE, None),
            ("two inputs", ["compress", "a", "b"], b"data", USAGE, None),
            ("missing input", ["compress", "no-such-file"], b"", NO_INPUT, None),
            ("engine unavailable", ["compress"], b"data", CONTROL_ERROR, "unusable"),
        ]
        for name, args, stdin, status, environment in cases:
            for existing in (b"previous content\n", None):
                with self.subTest(name, existing=existing is not None):
                    out = self.path("OUT")
                    if existing is None:
                        if os.path.exists(out):
                            os.remove(out)
                    else:
                        self.write("OUT", existing)
                        os.chmod(out, 0o640)
                    before = sorted(os.listdir(self.work))
                    env = self.unusable_runtime() if environment else None
                    result = self.zuv(*args, "-o", "OUT", stdin=stdin, env=env)
                    self.assertExit(result, status)
                    self.assertEqual(result.stdout, b"")
                    self.assertNotEqual(result.stderr, b"")
                    self.assertEqual(sorted(os.listdir(self.work)), before)  # nothing created
                    if existing is not None:
                        self.assertEqual(self.read("OUT"), existing)
                        self.assertEqual(stat.S_IMODE(os.stat(out).st_mode), 0o640)

    def test_result_messages_name_the_failure(self):
        self.assertIn(b"zuv: Invalid compressed string", self.zuv("uncompress", stdin=b"hello world").stderr)
        self.assertIn(b"zuv: Input byte array is empty", self.zuv("compress").stderr)
        self.assertIn(b"UTF-8", self.zuv("compress", "--text", stdin=b"\xff").stderr)

    def test_text_mode_accepts_only_well_formed_utf8(self):
        malformed = [b"\xc0\xaf", b"\xe0\x80\xaf", b"\xed\xa0\x80", b"\xf4\x90\x80\x80", b"\xe2\x82", b"\x80",
                     b"ok\xf8\x88\x80\x80\x80"]
        for data in malformed:
            with self.subTest(data=data):
                self.assertExit(self.zuv("compress", "--text", stdin=data), INVALID_TEXT)
        for data in [b"\x7f", "\u07ff\uffff\U0010ffff".encode()]:
            with self.subTest(data=data):
                self.assertExit(self.zuv("compress", "--text", stdin=data), 0)

    def test_replacing_out_keeps_its_permissions_and_links(self):
        self.write("target", b"old")
        os.chmod(self.path("target"), 0o600)
        os.symlink("target", self.path("link"))
        self.assertExit(self.zuv("compress", "-o", "link", stdin=b"new data"), 0)
        self.assertTrue(os.path.islink(self.path("link")))
        self.assertEqual(self.read("target"), self.container(b"new data"))
        self.assertEqual(stat.S_IMODE(os.stat(self.path("target")).st_mode), 0o600)
        self.assertEqual(sorted(os.listdir(self.work)), ["link", "target"])

    def test_out_in_a_missing_folder_cannot_be_written(self):
        result = self.zuv("compress", "-o", "missing/OUT", stdin=b"data")
        self.assertExit(result, CANNOT_WRITE)
        self.assertEqual(os.listdir(self.work), [])


class JobCommandsTest(ZuvTestCase):
    DATA = b"".join(b"line %d of a compressible file\n" % i for i in range(20000))

    def gzip_dc(self, name):
        return subprocess.run(["gzip", "-dc", self.path(name)], capture_output=True, check=True).stdout

    def test_round_trip_interoperates_with_gzip(self):
        self.write("source", self.DATA)
        for level in ([], ["--level", "0"], ["--level", "9"]):
            with self.subTest(level=level):
                # Standard error is a pipe here: no progress bar even without --no-progress.
                result = self.zuv("gzip", *level, "source", "packed.gz")
                self.assertExit(result, 0)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(self.gzip_dc("packed.gz"), self.DATA)
                size = os.path.getsize(self.path("packed.gz"))
                if level == ["--level", "0"]:
                    self.assertGreater(size, len(self.DATA))  # stored, not deflated
                else:
                    self.assertLess(size, len(self.DATA) // 4)
        subprocess.run(["gzip", "-kf", self.path("source")], check=True)
        for name in ("packed.gz", "source.gz"):
            with self.subTest(name=name):
                result = self.zuv("gunzip", "--no-progress", name, "restored")
                self.assertExit(result, 0)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(self.read("restored"), self.DATA)

    def test_failures_exit_with_their_code(self):
        self.write("source", self.DATA)
        subprocess.run(["gzip", "-kf", self.path("source")], check=True)
        packed = self.read("source.gz")
        self.write("truncated.gz", packed[: len(packed) // 2])
        # Cut where zlib's reader used to stop without a word: inside the deflate data of a
        # file of zeros, and just before the trailer of a file of exactly 16 KiB.
        zeros = subprocess.run(["gzip", "-6", "-n", "-c"], input=bytes(4 << 20), capture_output=True, check=True)
        self.write("zeros-cut.gz", zeros.stdout[:41])
        block = subprocess.run(["gzip", "-n", "-c"], input=self.DATA[:16384], capture_output=True, check=True)
        self.write("no-trailer.gz", block.stdout[:-8])
        self.write("plain.txt", self.DATA)
        long_path = "d/" * 128  # 256 bytes
        cases = [
            # (name, arguments, exit status, what DEST must hold afterwards: "kept" or "absent")
            ("missing source", ["gzip", "no-such-file", "DEST"], 7, "kept"),
            ("gzip into a missing folder", ["gzip", "source", "missing/DEST"], 8, None),
            ("not a gzip file", ["gunzip", "plain.txt", "DEST"], 9, "absent"),
            ("gunzip into a missing folder", ["gunzip", "source.gz", "missing/DEST"], 11, None),
            ("truncated gzip file", ["gunzip", "truncated.gz", "DEST"], 3, None),
            ("gzip file cut inside its data", ["gunzip", "zeros-cut.gz", "DEST"], 3, None),
            ("gzip file without its trailer", ["gunzip", "no-trailer.gz", "DEST"], 3, None),
            ("source path too long", ["gzip", long_path, "DEST"], USAGE, "kept"),
            ("destination path too long", ["gunzip", "source.gz", long_path], USAGE, None),
            ("level out of range", ["gzip", "--level", "10", "source", "DEST"], USAGE, "kept"),
            ("destination missing", ["gunzip", "source.gz"], USAGE, None),
            ("engine unavailable", ["gzip", "source", "DEST"], CONTROL_ERROR, "kept"),
        ]
        for name, args, status, dest in cases:
            with self.subTest(name):
                if dest == "kept":
                    self.write("DEST", b"previous content")
                elif os.path.exists(self.path("DEST")):
                    os.remove(self.path("DEST"))
                env = self.unusable_runtime() if name == "engine unavailable" else None
                result = self.zuv(*args[:1], "--no-progress", *args[1:], env=env)
                self.assertExit(result, status)
                self.assertNotEqual(result.stderr, b"")
                if dest == "kept":
                    self.assertEqual(self.read("DEST"), b"previous content")
                elif dest == "absent":
                    self.assertFalse(os.path.exists(self.path("DEST")))
        # What a truncated source leaves behind is the start of the data.
        restored = self.zuv("gunzip", "--no-progress", "truncated.gz", "DEST")
        self.assertIn(b"damaged or truncated", restored.stderr)
        self.assertTrue(self.DATA.startswith(self.read("DEST")))

    def test_source_and_dest_that_are_one_file_are_refused(self):
        self.write("data", self.DATA)
        subprocess.run(["gzip", "-kf", self.path("data")], check=True)
        packed = self.read("data.gz")
        os.symlink("data", self.path("link"))
        os.link(self.path("data.gz"), self.path("hard.gz"))
        cases = [["gzip", "data", "data"], ["gunzip", "data.gz", "data.gz"], ["gzip", "data", "./data"],
                 ["gzip", "data", "link"], ["gzip", "link", "data"], ["gunzip", "hard.gz", "data.gz"]]
        for command, source, dest in cases:
            with self.subTest(command=command, source=source, dest=dest):
                result = self.zuv(command, "--no-progress", source, dest)
                self.assertExit(result, USAGE)
                self.assertEqual(result.stderr,
                                 b"zuv: SOURCE %s and DEST %s are the same file\n" % (source.encode(), dest.encode()))
                self.assertEqual((self.read("data"), self.read("data.gz")), (self.DATA, packed))

    def test_trailing_garbage_is_ignored_with_a_warning(self):
        packed = subprocess.run(["gzip", "-n", "-c"], input=self.DATA, capture_output=True, check=True).stdout
        self.write("two.gz", packed + packed)
        self.write("followed.gz", packed + b"\0\0 not gzip")
        result = self.zuv("gunzip", "--no-progress", "two.gz", "restored")
        self.assertExit(result, 0)
        self.assertEqual((result.stderr, self.read("restored")), (b"", self.DATA + self.DATA))
        result = self.zuv("gunzip", "--no-progress", "followed.gz", "restored")
        self.assertExit(result, TRAILING_GARBAGE)
        self.assertEqual(result.stderr, b"zuv: followed.gz: decompression OK, trailing garbage ignored\n")
        self.assertEqual(self.read("restored"), self.DATA)

    def test_ctrl_c_cancels_the_job_and_keeps_the_part_written(self):
        # A FIFO as source keeps the job running until the test stops feeding it. Opened
        # read-write, it never blocks and never reports the end of the data.
        fifo = self.path("source")
        os.mkfifo(fifo)
        feed = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)
        written = bytearray()
        job = None

        def feed_some():
            chunk = b"%08d" % len(written) * 512
            try:
                written.extend(chunk[: os.write(feed, chunk)])
            except BlockingIOError:
                pass

        try:
            job = subprocess.Popen([ZUV, "gzip", "--no-progress", "source", "DEST"], cwd=self.work, env=self.env(),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            deadline = time.monotonic() + 30
            while not os.path.exists(self.path("DEST")) and time.monotonic() < deadline:
                feed_some()
                time.sleep(0.02)
            job.send_signal(signal.SIGINT)
            while job.poll() is None and time.monotonic() < deadline:
                feed_some()
                time.sleep(0.02)
            _, stderr = job.communicate(timeout=10)
        finally:
            if job and job.poll() is None:
                job.kill()
                job.wait()
            os.close(feed)
        self.assertEqual(job.returncode, INTERRUPTED, stderr.decode(errors="replace"))
        self.assertIn(b"cancelled", stderr)
        self.assertTrue(bytes(written).startswith(self.gzip_dc("DEST")))

    def run_on_terminal(self, *args, columns=80):
        """Runs zuv with standard error on a pseudo-terminal of the given width; answers
        (exit status, what it showed)."""
        controller, terminal = pty.openpty()
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        job = subprocess.Popen([ZUV, *args], cwd=self.work, env=self.env(), stdout=subprocess.DEVNULL,
                               stderr=terminal)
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

    def test_progress_bar_fits_the_terminal_and_shows_only_there(self):
        self.write("source", self.DATA * 20)
        for columns in (80, 30):
            with self.subTest(columns=columns):
                status, shown = self.run_on_terminal("gzip", "source", "packed.gz", columns=columns)
                self.assertEqual(status, 0, shown)
                self.assertTrue(shown.endswith(b"\r\n"), shown)
                lines = [re.sub(rb"\x1b\[K", b"", line) for line in shown.rstrip(b"\r\n").split(b"\r") if line]
                self.assertNotEqual(lines, [])
                for line in lines:
                    self.assertLess(len(line.decode()), columns, line)
                self.assertIn(b"100%", lines[-1])
        status, shown = self.run_on_terminal("gzip", "--no-progress", "source", "packed.gz")
        self.assertEqual((status, shown), (0, b""))


class InfoCommandsTest(ZuvTestCase):
    def test_cpuinfo_prints_three_texts(self):
        result = self.zuv("cpuinfo")
        self.assertExit(result, 0)
        lines = result.stdout.decode().splitlines()
        self.assertEqual([line.split(":")[0] for line in lines], ["Speed", "Vendor", "Brand"])
        for line in lines:
            self.assertNotEqual(line.split(":", 1)[1].strip(), "", line)

    def test_version_is_the_control_name(self):
        result = self.zuv("--version")
        self.assertExit(result, 0)
        self.assertEqual(result.stdout, b"ZUVStringCompress 1.3\n")

    def test_help_shows_an_example_of_every_subcommand(self):
        general = self.zuv("--help")
        self.assertExit(general, 0)
        self.assertIn(b"Exit status", general.stdout)
        for command in ("compress", "uncompress", "gzip", "gunzip", "cpuinfo", "about"):
            with self.subTest(command):
                self.assertIn(b"\n  zuv %s " % command.encode(), general.stdout)
                own = self.zuv(command, "--help")
                self.assertExit(own, 0)
                self.assertIn(b"Example:\n  zuv %s" % command.encode(), own.stdout)

    def test_about_without_display_shows_its_texts_on_stderr(self):
        result = self.zuv("about")
        self.assertExit(result, 0)
        self.assertIn(b"ZUVStringCompress", result.stderr)

    def test_no_subcommand_is_a_usage_error(self):
        self.assertExit(self.zuv(), USAGE)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--zuv", required=True)
    options, rest = parser.parse_known_args()
    ZUV = os.path.abspath(options.zuv)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
