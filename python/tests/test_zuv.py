"""The Python module zuv over the built or installed control library.

Run with the module's folder on PYTHONPATH: python3 -m unittest discover -s python/tests
ZUV_EXPECTED_VERSION, when set, is the version the library must report. The engine's cache
goes below a private XDG_RUNTIME_DIR made for the run.
"""
import array
import errno
import gzip as gzip_module
import inspect
import mmap
import os
import pathlib
import subprocess
import sys
import tempfile
import threading
import typing
import unittest

_runtime = tempfile.TemporaryDirectory()
os.chmod(_runtime.name, 0o700)
os.environ["XDG_RUNTIME_DIR"] = _runtime.name

import zuv  # noqa: E402  (after the cache folder is chosen)

ABC_STREAM = bytes([0x78, 0x9C, 0x4B, 0x4C, 0x4A, 0x06, 0x00, 0x02, 0x4D, 0x01, 0x27])
ABC_BYTES = b"ZUV3,24A0126," + ABC_STREAM
ABC_TEXT = ABC_BYTES.decode("cp1252")


def tearDownModule():
    _runtime.cleanup()


class RoundTripTest(unittest.TestCase):
    def test_abc_gives_the_worked_container_in_both_forms(self):
        self.assertEqual(zuv.compress(b"abc"), ABC_BYTES)
        self.assertEqual(zuv.compress_text("abc"), ABC_TEXT)
        self.assertEqual(zuv.uncompress(ABC_BYTES), b"abc")
        self.assertEqual(zuv.uncompress_text(ABC_TEXT), "abc")

    def test_bytes_round_trip(self):
        for data in [b"\x00", bytes(range(256)) * 40, os.urandom(100000)]:
            with self.subTest(size=len(data)):
                self.assertEqual(zuv.uncompress(zuv.compress(data)), data)

    def test_bytes_like_inputs_are_taken(self):
        for data in [bytearray(b"abc"), memoryview(b"xabcx")[1:4]]:
            with self.subTest(kind=type(data).__name__):
                self.assertEqual(zuv.compress(data), ABC_BYTES)
        self.assertEqual(zuv.uncompress(bytearray(ABC_BYTES)), b"abc")

    def test_every_buffer_kind_is_taken_and_left_as_it_was(self):
        with tempfile.TemporaryFile() as file:
            file.write(ABC_BYTES)
            file.flush()
            with mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
                cases = [
                    (array.array("B", b"abc"), ABC_BYTES, zuv.compress),
                    (memoryview(b"a-b-c")[::2], ABC_BYTES, zuv.compress),  # not contiguous
                    (memoryview(array.array("H", [0x6261, 0x63])).cast("B")[:3], ABC_BYTES, zuv.compress),
                    (mapped, b"abc", zuv.uncompress),
                    (memoryview(bytearray(ABC_BYTES)), b"abc", zuv.uncompress),
                ]
                for data, expected, function in cases:
                    with self.subTest(kind=type(data).__name__, function=function.__name__):
                        before = bytes(data)
                        self.assertEqual(function(data), expected)
                        self.assertEqual(bytes(data), before)

    def test_compress_takes_a_level_as_zlib_does_and_makes_the_one_container(self):
        # The engine makes every container at its own level: any level gives the same bytes.
        for level in [-1, 0, 1, 6, 9]:
            with self.subTest(level=level):
                self.assertEqual(zuv.compress(b"abc", level), ABC_BYTES)
                self.assertEqual(zuv.compress(b"abc", level=level), ABC_BYTES)
        for level, error in [(10, ValueError), (-2, ValueError), ("6", TypeError), (6.0, TypeError), (None, TypeError)]:
            with self.subTest(level=level), self.assertRaises(error):
                zuv.compress(b"abc", level)

    def test_text_round_trips_through_windows_1252(self):
        cases = [
            ("Grüße € œ ™ ÿ, “quotes”", "Grüße € œ ™ ÿ, “quotes”"),
            ("a\x00b", "a\x00b"),
            ("日本 Ω", "?? ?"),  # outside the code page
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                container = zuv.compress_text(text)
                self.assertIsInstance(container, str)
                self.assertTrue(container.startswith(f"ZUV{len(expected)},"))
                self.assertEqual(zuv.uncompress_text(container), expected)

    def test_threads_work_at_once(self):
        failures = []

        def work(seed):
            data = bytes((seed * 7 + i) % 251 for i in range(5000))
            for _ in range(50):
                if zuv.uncompress(zuv.compress(data)) != data or zuv.uncompress_text(zuv.compress_text("abc")) != "abc":
                    failures.append(seed)
                    return

        threads = [threading.Thread(target=work, args=(seed,)) for seed in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(failures, [])


class ErrorTest(unittest.TestCase):
    def test_result_codes_raise_error_with_code_and_message(self):
        cases = [
            (zuv.compress_text, "", 1, "Empty string"),
            (zuv.uncompress, b"zuv3,24A0126,x", 2, "Invalid compressed string"),
            (zuv.uncompress_text, "ZUV3,24A0126,xyz", 3, "Damaged compressed string"),
            (zuv.uncompress, ABC_BYTES.replace(b"24A0126", b"24a0126"), 4, "CRC data error"),
            (zuv.compress, b"", 5, "Input byte array is empty"),
        ]
        for function, data, code, message in cases:
            with self.subTest(function=function.__name__, data=data):
                with self.assertRaises(zuv.Error) as raised:
                    function(data)
                self.assertEqual((raised.exception.code, raised.exception.message), (code, message))
                self.assertEqual(str(raised.exception), f"{message} (code {code})")
        # A failure leaves the control working.
        self.assertEqual(zuv.uncompress(ABC_BYTES), b"abc")

    def test_wrong_types_are_refused(self):
        for function, value in [(zuv.compress, "abc"), (zuv.uncompress, 3), (zuv.compress_text, b"abc"),
                                (zuv.uncompress_text, None)]:
            with self.subTest(function=function.__name__, value=value):
                with self.assertRaises(TypeError):
                    function(value)

    def test_engine_that_cannot_be_prepared_raises_error_5001(self):
        # The cache folder cannot be made below a file. A fresh process: the controls of
        # this one have their engine already.
        with tempfile.TemporaryDirectory() as folder:
            not_a_folder = os.path.join(folder, "file")
            open(not_a_folder, "w").close()
            program = (
                "import zuv\n"
                "try:\n"
                "    zuv.compress(b'abc')\n"
                "except zuv.Error as error:\n"
                "    print(error.code, error.message.startswith('Unexpected error , please contact'))\n")
            result = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True, timeout=60,
                                    env={**os.environ, "XDG_RUNTIME_DIR": not_a_folder, "DISPLAY": ""})
        self.assertEqual(result.stdout, "5001 True\n", result.stderr)


class GzipJobTest(unittest.TestCase):
    def setUp(self):
        self._folder = tempfile.TemporaryDirectory()
        self.addCleanup(self._folder.cleanup)

    def path(self, name):
        return os.path.join(self._folder.name, name)

    def test_gzip_and_gunzip_round_trip_with_progress(self):
        data = b"a line for the gzip job\n" * 20000
        with open(self.path("a.txt"), "wb") as file:
            file.write(data)
        seen = []
        zuv.gzip(self.path("a.txt"), self.path("a.txt.gz"), level=9, progress=seen.append)
        self.assertEqual(seen[-1], 100)
        zuv.gunzip(self.path("a.txt.gz"), self.path("b.txt"))
        with open(self.path("b.txt"), "rb") as file:
            self.assertEqual(file.read(), data)

    def test_gzip_on_several_threads_gives_one_gzip_member(self):
        data = os.urandom(1 << 19) + b"a line for the gzip job\n" * 60000
        with open(self.path("a.bin"), "wb") as file:
            file.write(data)
        zuv.gzip(self.path("a.bin"), self.path("a.bin.gz"), threads=4)
        with open(self.path("a.bin.gz"), "rb") as file:
            self.assertEqual(gzip_module.decompress(file.read()), data)

    def write(self, name, data):
        with open(self.path(name), "wb") as file:
            file.write(data)
        return self.path(name)

    def test_gzip_stores_the_name_and_time_asked_for(self):
        source = self.write("a.txt", b"named data\n" * 100)
        cases = [
            ({}, 0, 0, b""),
            ({"name": "report.txt", "mtime": 1234567890}, 0x08, 1234567890, b"report.txt\0"),
            ({"name": b"raw\xe9.bin", "threads": 3}, 0x08, 0, b"raw\xe9.bin\0"),
            ({"mtime": 0xFFFFFFFF}, 0, 0xFFFFFFFF, b""),
        ]
        for keywords, flags, mtime, stored in cases:
            with self.subTest(keywords=keywords):
                zuv.gzip(source, self.path("a.gz"), **keywords)
                with open(self.path("a.gz"), "rb") as file:
                    packed = file.read()
                self.assertEqual(packed[3], flags)
                self.assertEqual(int.from_bytes(packed[4:8], "little"), mtime)
                self.assertEqual(packed[10:10 + len(stored)], stored)
                self.assertEqual(gzip_module.decompress(packed), b"named data\n" * 100)

    def test_a_name_or_time_the_header_cannot_hold_is_refused(self):
        source = self.write("a.txt", b"data")
        cases = [
            ({"name": "a\0b"}, ValueError),
            ({"mtime": -1}, ValueError),
            ({"mtime": 1 << 32}, ValueError),
            ({"mtime": 1.5}, TypeError),
            ({"name": 7}, TypeError),
        ]
        for keywords, error in cases:
            with self.subTest(keywords=keywords), self.assertRaises(error):
                zuv.start_gzip(source, self.path("a.gz"), **keywords)
        with self.assertRaises(zuv.Error) as raised:
            zuv.gzip(source, self.path("a.gz"), name="n" * 256)
        self.assertEqual(raised.exception.code, 5004)

    def test_failures_raise_error_with_the_result(self):
        plain = self.write("plain.txt", b"not gzip data, but long enough for a header\n")
        cases = [
            (lambda: zuv.gunzip(plain, self.path("x")), 9),
            (lambda: zuv.gzip(plain, plain), 5004),
        ]
        for run, code in cases:
            with self.subTest(code=code), self.assertRaises(zuv.Error) as raised:
                run()
            self.assertEqual(raised.exception.code, code)

    def test_an_unreadable_source_raises_the_os_error_of_its_cause(self):
        missing = self.path("missing")
        cases = [
            (lambda: zuv.gzip(missing, self.path("x.gz")), FileNotFoundError, errno.ENOENT, missing, 7),
            (lambda: zuv.gunzip(pathlib.Path(missing), self.path("x")), FileNotFoundError, errno.ENOENT, missing, 9),
            (lambda: zuv.gzip(self._folder.name, self.path("x.gz")), IsADirectoryError, errno.EISDIR,
             self._folder.name, 7),
        ]
        if os.geteuid() != 0:  # root reads any file
            locked = self.write("locked.gz", b"")
            os.chmod(locked, 0)
            cases.append((lambda: zuv.gunzip(locked, self.path("x")), PermissionError, errno.EACCES, locked, 9))
        for run, kind, number, filename, code in cases:
            with self.subTest(kind=kind.__name__, code=code), self.assertRaises(kind) as raised:
                run()
            self.assertEqual((raised.exception.errno, raised.exception.filename), (number, filename))
            self.assertEqual(raised.exception.__cause__.code, code)

    def test_invalid_arguments_are_refused_before_the_job_starts(self):
        source = self.write("a.txt", b"some text\n" * 1000)
        cases = [
            ({"level": 10}, ValueError, "level"),
            ({"level": -1}, ValueError, "level"),
            ({"threads": 0}, ValueError, "threads"),
            ({"level": "6"}, TypeError, "level"),
            ({"threads": 1.5}, TypeError, "threads"),
            ({"progress": 5}, TypeError, "progress"),
        ]
        for arguments, kind, name in cases:
            with self.subTest(arguments=arguments), self.assertRaisesRegex(kind, name):
                zuv.gzip(source, self.path("a.gz"), **arguments)
            self.assertFalse(os.path.exists(self.path("a.gz")))
        with self.assertRaisesRegex(TypeError, "progress"):
            zuv.gunzip(source, self.path("b"), progress="percent")
        self.assertFalse(os.path.exists(self.path("b")))

    def test_a_path_with_a_nul_character_is_refused_as_open_refuses_it(self):
        victim = self.write("victim", b"keep me\n" * 100)
        packed = self.write("s.gz", gzip_module.compress(b"other data\n" * 100))
        starts = [
            lambda: zuv.gunzip(packed, victim + "\0x"),
            lambda: zuv.gzip(victim + "\0x", self.path("x.gz")),
            lambda: zuv.start_gzip(packed, os.fsencode(victim) + b"\0x"),
            lambda: zuv.start_gunzip(pathlib.Path(packed + "\0x"), self.path("x")),
        ]
        for number, start in enumerate(starts):
            with self.subTest(number=number), self.assertRaisesRegex(ValueError, "null byte"):
                start()
        with open(victim, "rb") as file:
            self.assertEqual(file.read(), b"keep me\n" * 100)
        self.assertEqual(sorted(os.listdir(self._folder.name)), ["s.gz", "victim"])

    def test_a_cut_gzip_file_raises_damaged_data(self):
        with open(self.path("cut.gz"), "wb") as file:
            file.write(gzip_module.compress(bytes(1 << 20))[:-8])
        with self.assertRaises(zuv.Error) as raised:
            zuv.gunzip(self.path("cut.gz"), self.path("out"))
        self.assertEqual(raised.exception.code, 3)

    def test_a_cancelled_job_raises_cancelled_and_keeps_a_beginning(self):
        data = b"".join(b"line %d of a long file\n" % n for n in range(200000))
        source = self.write("big.txt", data)
        for threads in (1, 4):
            with self.subTest(threads=threads):
                job = zuv.start_gzip(source, self.path("big.gz"), threads=threads)
                job.pause()
                job.cancel()
                with self.assertRaises(zuv.Cancelled) as raised:
                    job.wait()
                self.assertIsInstance(raised.exception, zuv.Error)
                self.assertEqual(raised.exception.code, zuv.CANCELLED)
                self.assertTrue(job.cancelled)
                with open(self.path("big.gz"), "rb") as file:
                    part = gzip_module.decompress(file.read())
                self.assertLess(len(part), len(data))
                self.assertTrue(data.startswith(part))
        finished = zuv.start_gzip(source, self.path("whole.gz"))
        finished.wait()
        finished.cancel()  # after the end: nothing to stop
        finished.wait()
        self.assertFalse(finished.cancelled)

    def test_an_exception_that_ends_the_wait_cancels_the_job(self):
        data = b"".join(b"line %d of a long file\n" % n for n in range(200000))
        source = self.write("big.txt", data)
        job = zuv.start_gzip(source, self.path("big.gz"))
        job.pause()  # still running when the callback raises

        def interrupt(percent):
            raise KeyboardInterrupt

        with self.assertRaises(KeyboardInterrupt):
            job.wait(progress=interrupt)
        self.assertFalse(job.running)
        self.assertTrue(job.cancelled)
        # The destination is as the cancel left it, and the next job starts at once.
        zuv.gunzip(self.path("big.gz"), self.path("part.txt"))
        with open(self.path("part.txt"), "rb") as file:
            part = file.read()
        self.assertTrue(data.startswith(part) and len(part) < len(data))

        def fail(percent):
            raise RuntimeError("from the callback")

        self.write("random.bin", os.urandom(8 << 20))
        with self.assertRaisesRegex(RuntimeError, "from the callback"):
            zuv.gzip(self.path("random.bin"), self.path("random.gz"), level=9, progress=fail)
        zuv.gzip(source, self.path("next.gz"))

    def test_a_job_answers_its_own_outcome_after_later_jobs(self):
        source = self.write("a.txt", b"some text\n" * 10000)
        done = zuv.start_gzip(source, self.path("a.gz"))
        done.wait()
        later = zuv.start_gunzip(self.path("missing.gz"), self.path("m"))
        done.wait()
        with self.assertRaises(FileNotFoundError):
            later.wait()
        done.wait()
        self.assertFalse(done.running)
        self.assertEqual(done.percent, 100)


class LibraryTest(unittest.TestCase):
    def test_version_is_the_library_version(self):
        version = zuv.version()
        self.assertRegex(version, r"^\d+\.\d+\.\d+$")
        self.assertEqual(zuv.__version__, version)
        expected = os.environ.get("ZUV_EXPECTED_VERSION")
        if expected:
            self.assertEqual(version, expected)

    def test_every_public_name_is_documented_and_annotated(self):
        public = [getattr(zuv, name) for name in zuv.__all__ if name != "CANCELLED"]
        public += [member for name, member in vars(zuv.Job).items() if not name.startswith("_")]
        for thing in public:
            function = thing.fget if isinstance(thing, property) else thing
            with self.subTest(name=getattr(function, "__qualname__", repr(thing))):
                self.assertTrue(inspect.getdoc(thing))
                if inspect.isfunction(function):
                    hints = typing.get_type_hints(function)  # every annotation resolves
                    unannotated = set(inspect.signature(function).parameters) - set(hints) - {"self"}
                    self.assertEqual((unannotated, "return" in hints), (set(), True))
        # The marker that tells type checkers the annotations are the module's own.
        self.assertTrue(os.path.isfile(os.path.join(os.path.dirname(zuv.__file__), "py.typed")))

    def test_the_compiled_part_is_used_where_the_build_made_it(self):
        expected = os.environ.get("ZUV_EXPECTED_COMPILED")
        if expected is None:
            self.skipTest("ZUV_EXPECTED_COMPILED is not set")
        self.assertEqual(zuv._compiled is not None, expected == "1")

    def test_zuv_library_names_the_file_to_load(self):
        # A file that is no library is tried, and the failure says so.
        with tempfile.NamedTemporaryFile(suffix=".so") as not_a_library:
            result = subprocess.run([sys.executable, "-c", "import zuv"], capture_output=True, text=True, timeout=60,
                                    env={**os.environ, "ZUV_LIBRARY": not_a_library.name})
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(not_a_library.name, result.stderr)


if __name__ == "__main__":
    unittest.main()
