#!/usr/bin/env python3
"""Drives the control's C interface (zuv.h) through ctypes against the built shared library.

Usage: c_api_test.py --library PATH --contact ADDRESS [unittest arguments]
The cache goes below a private XDG_RUNTIME_DIR made for this run.
"""
import argparse
import ctypes
import gzip
import os
import sys
import tempfile
import time
import unittest

LIBRARY = None
ERROR_HANDLER = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int32, ctypes.c_char_p)
MESSAGE_BOX_HANDLER = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p)
ABC_STREAM = bytes([0x78, 0x9C, 0x4B, 0x4C, 0x4A, 0x06, 0x00, 0x02, 0x4D, 0x01, 0x27])
ABC_BYTES = b"ZUV3,24A0126," + ABC_STREAM  # the byte form
ABC_CONTAINER = ABC_BYTES.decode("cp1252").encode()  # the text form, in UTF-8
UNAVAILABLE = b"Unexpected error , please contact the developer "
CONTACT = None  # the build's contact address (--contact), which ends error 5001's description


def load(path):
    library = ctypes.CDLL(path)
    control = ctypes.c_void_p
    size = ctypes.c_size_t
    signatures = {
        "zuv_create": (control, []),
        "zuv_destroy": (None, [control]),
        "zuv_set_error_handler": (None, [control, ERROR_HANDLER, ctypes.c_void_p]),
        "zuv_byte_compress": (ctypes.c_int32, [control, ctypes.c_char_p, size]),
        "zuv_byte_uncompress": (ctypes.c_int32, [control, ctypes.c_char_p, size]),
        "zuv_string_compress": (ctypes.c_int32, [control, ctypes.c_char_p, size]),
        "zuv_string_uncompress": (ctypes.c_int32, [control, ctypes.c_char_p, size]),
        "zuv_output": (ctypes.POINTER(ctypes.c_uint8), [control, ctypes.POINTER(size)]),
        "zuv_error_number": (ctypes.c_int32, [control]),
        "zuv_error_description": (ctypes.c_char_p, [control]),
        "zuv_error_reason": (ctypes.c_char_p, [control]),
        "zuv_control_name": (ctypes.c_char_p, [control]),
        "zuv_set_message_box_handler": (None, [MESSAGE_BOX_HANDLER, ctypes.c_void_p]),
        "zuv_gzip_start": (ctypes.c_void_p, [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int32]),
        "zuv_gzip_start_threads": (ctypes.c_void_p, [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32]),
        "zuv_gzip_start_named": (ctypes.c_void_p, [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32,
                                                    ctypes.c_char_p, ctypes.c_uint32]),
        "zuv_gunzip_start": (ctypes.c_void_p, [ctypes.c_char_p, ctypes.c_char_p]),
        "zuv_job_running": (ctypes.c_int32, [ctypes.c_void_p]),
        "zuv_job_percent": (ctypes.c_int32, [ctypes.c_void_p]),
        "zuv_job_cancel": (None, [ctypes.c_void_p]),
        "zuv_job_cancelled": (ctypes.c_int32, [ctypes.c_void_p]),
        "zuv_job_result": (ctypes.c_int32, [ctypes.c_void_p]),
        "zuv_job_damaged": (ctypes.c_int32, [ctypes.c_void_p]),
        "zuv_job_free": (None, [ctypes.c_void_p]),
        "zuv_processor_vendor": (ctypes.c_int32, [ctypes.c_char_p, size]),
    }
    for name, (result, arguments) in signatures.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments
    return library


class Control:
    """One control, with the events its error handler received."""

    def __init__(self):
        self.handle = LIBRARY.zuv_create()
        assert self.handle
        self.events = []
        self._handler = ERROR_HANDLER(lambda context, number, text: self.events.append((number, text)))
        LIBRARY.zuv_set_error_handler(self.handle, self._handler, None)

    def close(self):
        LIBRARY.zuv_destroy(self.handle)
        self.handle = None

    def call(self, operation, data):
        return getattr(LIBRARY, "zuv_" + operation)(self.handle, data, len(data) if data is not None else 0)

    def output(self):
        size = ctypes.c_size_t()
        pointer = LIBRARY.zuv_output(self.handle, ctypes.byref(size))
        return ctypes.string_at(pointer, size.value)

    def round_trip(self, compress, uncompress, data):
        assert self.call(compress, data) == 0
        container = self.output()
        assert self.call(uncompress, container) == 0
        return container, self.output()


class ControlTestCase(unittest.TestCase):
    def setUp(self):
        self._runtime = tempfile.TemporaryDirectory()
        os.chmod(self._runtime.name, 0o700)
        self._old_runtime = os.environ.get("XDG_RUNTIME_DIR")
        os.environ["XDG_RUNTIME_DIR"] = self._runtime.name
        self.control = Control()

    def tearDown(self):
        self.control.close()
        if self._old_runtime is None:
            os.environ.pop("XDG_RUNTIME_DIR", None)
        else:
            os.environ["XDG_RUNTIME_DIR"] = self._old_runtime
        self._runtime.cleanup()


class OperationsTest(ControlTestCase):
    def test_container_of_abc_is_the_header_then_the_zlib_stream_as_utf8(self):
        self.assertEqual(self.control.call("string_compress", b"abc"), 0)
        self.assertEqual(self.control.output(), ABC_CONTAINER)
        self.assertEqual(self.control.events, [])

    def test_text_round_trips_with_non_ascii_characters(self):
        for text in ["Grüße € œ ™ ÿ, “quotes”", "commas,,,\x00 and a zero", "é" * 5000]:
            data = text.encode()
            container, back = self.control.round_trip("string_compress", "string_uncompress", data)
            self.assertEqual(back, data)
            self.assertTrue(container.startswith(b"ZUV%d," % len(text)))
        self.assertEqual(self.control.events, [])

    def test_byte_round_trips(self):
        for data in [b"\x00", bytes(range(256)), bytes(range(256)) * 100, os.urandom(20000)]:
            self.assertEqual(self.control.round_trip("byte_compress", "byte_uncompress", data)[1], data)
        self.assertEqual(self.control.events, [])

    def test_failures_call_the_handler_and_keep_the_output(self):
        self.assertEqual(self.control.call("byte_compress", b"kept"), 0)
        kept = self.control.output()
        cases = [
            ("string_compress", b"", 1, b"Empty string"),
            ("string_uncompress", b"", 1, b"Empty string"),
            ("byte_compress", None, 5, b"Input byte array is empty"),
            ("byte_compress", b"", 5, b"Input byte array is empty"),
            ("byte_uncompress", None, 5, b"Input byte array is empty"),
            ("byte_uncompress", b"zuv3,24A0126,x", 2, b"Invalid compressed string"),
            ("string_uncompress", b"ZUV3,24A0126", 2, b"Invalid compressed string"),
            ("string_uncompress", b"ZUV3,24A0126,xyz", 3, b"Damaged compressed string"),
            ("byte_uncompress", ABC_BYTES.replace(b"24A0126", b"24a0126"), 4, b"CRC data error"),
            ("string_uncompress", ABC_CONTAINER.replace(b"ZUV3", b"ZUV4"), 4, b"CRC data error"),
        ]
        for operation, data, code, message in cases:
            with self.subTest(operation=operation, data=data):
                self.control.events.clear()
                self.assertEqual(self.control.call(operation, data), code)
                self.assertEqual(self.control.events, [(code, message)])
                self.assertEqual(self.control.output(), kept)

    def test_each_output_is_its_own_whatever_memory_earlier_outputs_left(self):
        # Byte outputs reuse the memory of the output before the last: a run of outputs
        # that grow, shrink and fail in between gives each output exactly, and a failure
        # still leaves the last one.
        sizes = [30000, 20000, 40000, 25000, 100, 39000, 1]
        containers = []
        for size in sizes:
            self.assertEqual(self.control.call("byte_compress", bytes([size % 251]) * size), 0)
            containers.append(self.control.output())
        for size, container in zip(sizes, containers):
            with self.subTest(size=size):
                self.assertEqual(self.control.call("byte_uncompress", container), 0)
                self.assertEqual(self.control.output(), bytes([size % 251]) * size)
                self.assertEqual(self.control.call("byte_uncompress", container[:-1]), 3)
                self.assertEqual(self.control.output(), bytes([size % 251]) * size)
        self.assertEqual(self.control.call("string_uncompress", ABC_CONTAINER), 0)
        self.assertEqual(self.control.output(), b"abc")

    def test_control_name(self):
        self.assertEqual(LIBRARY.zuv_control_name(self.control.handle), b"ZUVStringCompress 1.3")


class NullArgumentTest(ControlTestCase):
    OPERATIONS = ["byte_compress", "byte_uncompress", "string_compress", "string_uncompress"]

    def test_null_control_answers_minus_one_with_an_error_of_this_thread(self):
        for operation in self.OPERATIONS:
            self.assertEqual(getattr(LIBRARY, "zuv_" + operation)(None, b"abc", 3), -1, operation)
            self.assertEqual(LIBRARY.zuv_error_number(None), 5003, operation)
            self.assertEqual(LIBRARY.zuv_error_description(None), b"the control is NULL", operation)

    def test_null_input_with_a_size_answers_minus_one_and_keeps_the_output(self):
        self.assertEqual(self.control.call("byte_compress", b"abc"), 0)
        kept = self.control.output()
        for operation in self.OPERATIONS:
            self.assertEqual(getattr(LIBRARY, "zuv_" + operation)(self.control.handle, None, 5), -1, operation)
            self.assertEqual(LIBRARY.zuv_error_number(self.control.handle), 5003, operation)
            self.assertIn(b"is NULL but its size is not 0", LIBRARY.zuv_error_description(self.control.handle))
        self.assertEqual(self.control.output(), kept)
        self.assertEqual(self.control.events, [])

    def test_null_input_of_size_zero_is_an_empty_input(self):
        self.assertEqual(self.control.call("byte_compress", None), 5)
        self.assertEqual(self.control.call("string_compress", None), 1)


class FileJobTest(ControlTestCase):
    def run_job(self, job):
        self.assertTrue(job)
        try:
            while LIBRARY.zuv_job_running(job):
                time.sleep(0.01)
            return LIBRARY.zuv_job_result(job), LIBRARY.zuv_job_damaged(job)
        finally:
            LIBRARY.zuv_job_free(job)

    def test_gzip_and_gunzip_round_trip_a_file(self):
        folder = self._runtime.name
        source, packed, restored = (os.path.join(folder, name).encode() for name in ("a.txt", "a.gz", "b.txt"))
        data = b"".join(b"line %d of a file through two jobs\n" % (n * 7919 % 10007) for n in range(20000))
        with open(source, "wb") as file:
            file.write(data)
        for start in (lambda: LIBRARY.zuv_gzip_start(source, packed, 9),
                      lambda: LIBRARY.zuv_gzip_start_threads(source, packed, 6, 3)):
            self.assertEqual(self.run_job(start()), (0, 0))
            self.assertEqual(self.run_job(LIBRARY.zuv_gunzip_start(packed, restored)), (0, 0))
            with open(restored, "rb") as file:
                self.assertEqual(file.read(), data)

    def test_gzip_header_holds_the_name_and_time_given(self):
        folder = self._runtime.name
        source, packed = (os.path.join(folder, name).encode() for name in ("a.txt", "a.gz"))
        with open(source, "wb") as file:
            file.write(b"named data\n" * 1000)
        for threads in (1, 3):
            for name, modified, flags in ((b"report.csv", 0xF1234567, 0x08), (None, 0, 0), (b"", 0, 0)):
                with self.subTest(threads=threads, name=name):
                    self.assertEqual(self.run_job(LIBRARY.zuv_gzip_start_named(source, packed, 6, threads, name,
                                                                               modified)), (0, 0))
                    with open(packed, "rb") as file:
                        head = file.read(10 + len(name or b"") + 1)
                    self.assertEqual((head[3], int.from_bytes(head[4:8], "little")), (flags, modified))
                    if flags:
                        self.assertEqual(head[10:], name + b"\0")
                    with gzip.open(packed) as restored:
                        self.assertEqual(restored.read(), b"named data\n" * 1000)
        self.assertIsNone(LIBRARY.zuv_gzip_start_named(source, packed, 6, 1, b"n" * 256, 0))
        self.assertEqual(LIBRARY.zuv_error_number(None), 5004)

    def test_refused_and_null_starts_answer_null_with_the_reason(self):
        self.assertIsNone(LIBRARY.zuv_gzip_start(b"a", b"b", 12))
        self.assertEqual(LIBRARY.zuv_error_number(None), 5004)
        self.assertIsNone(LIBRARY.zuv_gzip_start_threads(b"a", b"b", 6, 0))
        self.assertEqual(LIBRARY.zuv_error_number(None), 5004)
        self.assertIsNone(LIBRARY.zuv_gunzip_start(None, b"b"))
        self.assertEqual(LIBRARY.zuv_error_number(None), 5003)

    def test_each_job_answers_its_own_outcome_and_a_cancel_that_stopped_it(self):
        folder = self._runtime.name
        source, packed, restored = (os.path.join(folder, name).encode() for name in ("a.txt", "a.gz", "b.txt"))
        with open(source, "wb") as file:
            file.write(b"a line of text\n" * 70000)

        def ended(job):
            while LIBRARY.zuv_job_running(job):
                time.sleep(0.01)
            return LIBRARY.zuv_job_result(job), LIBRARY.zuv_job_cancelled(job)

        done = LIBRARY.zuv_gzip_start(source, packed, 6)
        stopped = None
        try:
            self.assertEqual(ended(done), (0, 0))
            self.assertEqual(self.run_job(LIBRARY.zuv_gunzip_start(b"missing.gz", restored)), (9, 0))
            self.assertEqual(ended(done), (0, 0))
            stopped = LIBRARY.zuv_gzip_start_threads(source, packed, 6, 4)
            LIBRARY.zuv_job_cancel(stopped)
            self.assertEqual(ended(stopped), (0, 1))
            LIBRARY.zuv_job_cancel(done)  # ended: nothing to stop
            self.assertEqual(ended(done), (0, 0))
        finally:
            LIBRARY.zuv_job_free(done)
            LIBRARY.zuv_job_free(stopped)
        self.assertEqual(LIBRARY.zuv_job_cancelled(None), -1)

    def test_a_cut_gzip_file_is_reported_damaged(self):
        folder = self._runtime.name
        packed = os.path.join(folder, "cut.gz")
        with open(packed, "wb") as file:
            file.write(gzip.compress(bytes(1 << 20))[:-8])
        result = self.run_job(LIBRARY.zuv_gunzip_start(packed.encode(), os.path.join(folder, "out").encode()))
        self.assertEqual(result[1], 1)


class ServicesTest(ControlTestCase):
    def test_processor_vendor_is_copied_and_cut_to_the_buffer(self):
        buffer = ctypes.create_string_buffer(64)
        length = LIBRARY.zuv_processor_vendor(buffer, 64)
        self.assertGreater(length, 0)
        self.assertEqual(len(buffer.value), min(length, 63))
        small = ctypes.create_string_buffer(4)
        self.assertEqual(LIBRARY.zuv_processor_vendor(small, 4), length)
        self.assertEqual(small.value, buffer.value[:3])


class UnavailableEngineTest(ControlTestCase):
    def test_cache_folder_that_cannot_be_made_answers_minus_one_with_error_5001(self):
        # The control made before loads its engine now; each control reads the folder on
        # its own first operation.
        self.assertEqual(self.control.call("string_compress", b"abc"), 0)
        not_a_folder = os.path.join(self._runtime.name, "not-a-folder")
        with open(not_a_folder, "w") as file:
            file.write("x")
        os.environ["XDG_RUNTIME_DIR"] = not_a_folder
        control = Control()
        try:
            for operation, data in [("string_compress", b"abc"), ("string_uncompress", ABC_CONTAINER),
                                    ("byte_compress", b"abc"), ("byte_uncompress", ABC_BYTES)]:
                with self.subTest(operation=operation):
                    self.assertEqual(control.call(operation, data), -1)
                    self.assertEqual(LIBRARY.zuv_error_number(control.handle), 5001)
                    self.assertEqual(LIBRARY.zuv_error_description(control.handle), UNAVAILABLE + CONTACT)
                    self.assertEqual(control.output(), b"")
            self.assertEqual(control.events, [])
        finally:
            control.close()
        # The control that loaded its engine before keeps working.
        self.assertEqual(self.control.round_trip("string_compress", "string_uncompress", b"abc")[1], b"abc")


class ErrorReasonTest(ControlTestCase):
    def test_error_5001_gives_the_path_and_the_check_that_failed(self):
        folder = os.path.join(self._runtime.name, "ZUVSoftware")
        os.mkdir(folder)
        os.chmod(folder, 0o777)
        for operation, data in [("byte_compress", b"abc"), ("string_uncompress", ABC_CONTAINER)]:
            with self.subTest(operation=operation):
                self.assertEqual(self.control.call(operation, data), -1)
                self.assertEqual(LIBRARY.zuv_error_number(self.control.handle), 5001)
                self.assertTrue(LIBRARY.zuv_error_description(self.control.handle).startswith(UNAVAILABLE))
                self.assertEqual(LIBRARY.zuv_error_reason(self.control.handle),
                                 ("cache folder %s is writable by group or others" % folder).encode())

    def test_reason_is_empty_before_any_error(self):
        self.assertEqual(LIBRARY.zuv_error_reason(self.control.handle), b"")


def main():
    global LIBRARY, CONTACT
    parser = argparse.ArgumentParser()
    parser.add_argument("--library", required=True)
    parser.add_argument("--contact", required=True)
    arguments, rest = parser.parse_known_args()
    LIBRARY = load(arguments.library)
    CONTACT = arguments.contact.encode()
    program = unittest.main(argv=[sys.argv[0], *rest], exit=False)
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
