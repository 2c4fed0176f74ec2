"""ZUVStringCompress from Python: ZUV containers of byte strings and of text.

    import zuv
    container = zuv.compress(b"abc")       # b"ZUV3,24A0126,x\\x9cKLJ\\x06\\x00\\x02M\\x01'"
    zuv.uncompress(container)              # b"abc"
    packed = zuv.compress_text("Grüße")    # the container in text form, a str
    zuv.uncompress_text(packed)            # "Grüße"

A container holds "ZUV", the data's length, a checksum and a zlib stream. Text is stored
as Windows-1252, one byte per character: a character outside that code page comes back
as "?". A container made by compress_text is read back by uncompress_text, one made by
compress by uncompress. compress(data, level) takes a level as zlib.compress does, but the
container is always made at the engine's own level, 6. zuv.__version__ (and version()) is
the version of the control library the module loaded.

Every failure raises zuv.Error, whose .code is the control's result code (1 empty text,
2 not a container, 3 damaged data, 4 checksum mismatch, 5 empty byte string, 255
unexpected) or the number of an error the control raised (5001: the compression engine
could not be prepared), and whose .message is the control's own text for it.

The module calls the control library's C interface (zuv/zuv.h) through its compiled part,
zuv._zuv, which reads bytes-like input where it is and works without holding the GIL; a
package installed without that part (pip where the library's headers are not at hand)
makes the same calls through ctypes. It loads libzuvstringcompress.so.1 from the
environment variable ZUV_LIBRARY when
that names a file, else from the library folder of the build or CMake installation the
module belongs to, else (a module installed by pip, or a library moved away) through the
system's library search (LD_LIBRARY_PATH, the folders ldconfig knows). The library carries the engine and
copies it on first use to a cache file (ZUVSoftware/zuvstring110.zuv in $XDG_RUNTIME_DIR,
else $TMPDIR, else /tmp).

The functions may be called from several threads at once: each thread uses a control of
its own, and with the compiled part they compress and restore at the same time.

gzip files, as background jobs of the engine (one at a time in the process):

    zuv.gzip("data.csv", "data.csv.gz", level=9, progress=lambda percent: print(percent))
    zuv.gzip("a.txt", "a.txt.gz", name="a.txt", mtime=1700000000)  # both stored in the header
    job = zuv.start_gunzip("data.csv.gz", "data.csv")   # returns at once
    job.pause(); job.resume(); job.cancel()             # cancel keeps what was written
    job.wait()                                          # raises zuv.Error on failure

Paths are str, bytes or os.PathLike, as open() takes them; one with a NUL character raises
ValueError, and nothing starts. level must be an integer 0 to 9 and threads an integer of 1
or more (more than 64 is taken as 64), a header name str, bytes or os.PathLike without a NUL
(at most 255 bytes, else zuv.Error 5004) and mtime an integer 0 to 2**32 - 1: another type
raises TypeError, another value ValueError, before the job starts. Without name and mtime
the header stores neither, so the same data always gives the same file. progress, when given, must be callable (else TypeError,
before the job starts); it is called with the percentage 0 to 100 while wait() waits.

How a job ends, as wait() (and so gzip() and gunzip()) reports it:
  - FileNotFoundError, PermissionError, IsADirectoryError or another OSError, with errno and
    filename, when the source could not be read for that reason (the zuv.Error with the
    job's result code is its __cause__);
  - zuv.Cancelled, a zuv.Error with code zuv.CANCELLED (13), when cancel() stopped the job
    before its end: the destination keeps the part written (a gzip destination ends its
    member after the part read, so it restores to a beginning of the source);
  - zuv.Error with the job's result code (7 to 12, zuv/job_results.h) for other failures,
    or, for gunzip, code 3 when the gzip data was damaged or cut short (the destination
    holds what came before);
  - zuv.Error 5004 from start_gzip and start_gunzip when the engine did not start the job
    (another is running, a path is longer than 255 bytes, the destination is the source).
An exception that ends wait() early (one the progress callback raised, or KeyboardInterrupt)
cancels the job, waits the moment it takes to stop (about 50 ms), and then propagates: the
destination is left as a cancel leaves it, and the next job can start at once. Each Job
answers its own outcome once it has ended, whatever jobs are started after it.
"""

from __future__ import annotations

import ctypes
import errno
import importlib
import operator
import os
import stat
import threading
import time
import weakref
from types import ModuleType
from typing import Any, Callable, Optional, Tuple, Union, cast

from . import _library

__all__ = ["Error", "Cancelled", "CANCELLED", "compress", "uncompress", "compress_text", "uncompress_text",
           "version", "Job", "start_gzip", "start_gunzip", "gzip", "gunzip"]

# What the functions take: data as bytes-like objects, paths as open() takes them, and a
# progress callback called with the percentage.
_BytesLike = Union[bytes, bytearray, memoryview]
_PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
_Progress = Optional[Callable[[int], object]]

# The answer of an operation that raised an error (zuv_error_number tells which).
_RAISED = -1


class Error(Exception):
    """A failed operation: .code is the result code or raised error number, .message its text."""

    code: int
    message: str

    def __init__(self, code: int, message: str) -> None:
        super().__init__(code, message)
        self.code = code
        self.message = message

    def __str__(self) -> str:
        return f"{self.message} (code {self.code})"


# The code of Cancelled: a job that cancel() stopped; not one of the job result codes, which
# read 0 (done) for such a job.
CANCELLED: int = 13


class Cancelled(Error):
    """A job that cancel() stopped before its end: the destination holds a part only."""

    def __init__(self) -> None:
        super().__init__(CANCELLED, "the job was cancelled; the destination holds the part written before")


_ERROR_HANDLER = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int32, ctypes.c_char_p)


def _library_path() -> str:
    """The file to load: ZUV_LIBRARY, then the library folder recorded for the module, then the
    so-name alone, for the system's library search."""
    override = os.environ.get("ZUV_LIBRARY")
    if override and os.path.isfile(override):
        return override
    if _library.FOLDER is not None:
        here = os.path.dirname(os.path.abspath(__file__))
        beside = os.path.normpath(os.path.join(here, _library.FOLDER, _library.NAME))
        if os.path.isfile(beside):
            return beside
    return str(_library.NAME)


def _compiled_part() -> Optional[ModuleType]:
    """zuv._zuv, or None where the package has no compiled part (a failure to load one that is
    there propagates)."""
    name = f"{__name__}._zuv"
    try:
        return importlib.import_module(name)
    except ModuleNotFoundError as missing:
        if missing.name != name:
            raise
        return None


def _bind(library: ctypes.CDLL) -> ctypes.CDLL:
    """library with the C interface's signatures, for the calls through ctypes."""
    control = ctypes.c_void_p
    data = ctypes.c_char_p
    size = ctypes.c_size_t
    signatures: dict[str, Tuple[Any, list[Any]]] = {
        "zuv_version": (ctypes.c_char_p, []),
        "zuv_create": (control, []),
        "zuv_destroy": (None, [control]),
        "zuv_set_error_handler": (None, [control, _ERROR_HANDLER, ctypes.c_void_p]),
        "zuv_byte_compress": (ctypes.c_int32, [control, data, size]),
        "zuv_byte_uncompress": (ctypes.c_int32, [control, data, size]),
        "zuv_string_compress": (ctypes.c_int32, [control, data, size]),
        "zuv_string_uncompress": (ctypes.c_int32, [control, data, size]),
        "zuv_output": (ctypes.POINTER(ctypes.c_uint8), [control, ctypes.POINTER(size)]),
        "zuv_error_number": (ctypes.c_int32, [control]),
        "zuv_error_description": (ctypes.c_char_p, [control]),
        "zuv_gzip_start_named": (ctypes.c_void_p, [data, data, ctypes.c_int32, ctypes.c_int32, data, ctypes.c_uint32]),
        "zuv_gunzip_start": (ctypes.c_void_p, [data, data]),
        "zuv_job_running": (ctypes.c_int32, [ctypes.c_void_p]),
        "zuv_job_percent": (ctypes.c_int32, [ctypes.c_void_p]),
        "zuv_job_pause": (None, [ctypes.c_void_p]),
        "zuv_job_resume": (None, [ctypes.c_void_p]),
        "zuv_job_cancel": (None, [ctypes.c_void_p]),
        "zuv_job_result": (ctypes.c_int32, [ctypes.c_void_p]),
        "zuv_job_damaged": (ctypes.c_int32, [ctypes.c_void_p]),
        "zuv_job_trailing_garbage": (ctypes.c_int32, [ctypes.c_void_p]),
        "zuv_job_cancelled": (ctypes.c_int32, [ctypes.c_void_p]),
        "zuv_job_free": (None, [ctypes.c_void_p]),
        "zuv_job_result_meaning": (ctypes.c_char_p, [ctypes.c_int32]),
    }
    for name, (result, arguments) in signatures.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments
    return library


def _text_of(raw: Optional[bytes]) -> str:
    return raw.decode("utf-8", errors="replace") if raw else ""


class _Control:
    """One control of the C interface through ctypes, with the last failure its error handler
    reported."""

    def __init__(self) -> None:
        handle = _native.zuv_create()
        if not handle:
            raise MemoryError("zuv_create failed")
        self._handle = handle
        self._reported: Optional[Tuple[int, str]] = None
        # The callback object must live as long as the control that calls it.
        self._handler = _ERROR_HANDLER(self._on_error)
        _native.zuv_set_error_handler(handle, self._handler, None)
        weakref.finalize(self, _native.zuv_destroy, handle)

    def _on_error(self, _context: Optional[int], number: int, description: Optional[bytes]) -> None:
        self._reported = (number, _text_of(description))

    def run(self, operation: Callable[..., int], data: bytes) -> bytes:
        self._reported = None
        code = operation(self._handle, data, len(data))
        if code == _RAISED:
            raise Error(int(_native.zuv_error_number(self._handle)),
                        _text_of(_native.zuv_error_description(self._handle)))
        if code != 0:
            raise Error(code, self._reported_message() or f"result code {code}")
        size = ctypes.c_size_t()
        output = _native.zuv_output(self._handle, ctypes.byref(size))
        return ctypes.string_at(output, size.value)

    def _reported_message(self) -> Optional[str]:
        return self._reported[1] if self._reported else None


_controls = threading.local()


def _control() -> _Control:
    control: Optional[_Control] = getattr(_controls, "control", None)
    if control is None:
        control = _controls.control = _Control()
    return control


def _bytes_of(data: _BytesLike, name: str) -> bytes:
    if isinstance(data, str):
        raise TypeError(f"{name}() takes bytes, not str (use {name}_text for text)")
    return bytes(memoryview(data))


def _utf8_of(text: str, name: str) -> bytes:
    if not isinstance(text, str):
        raise TypeError(f"{name}_text() takes str, not {type(text).__name__}")
    return text.encode("utf-8")


class _CtypesOperations:
    """The four operations through ctypes, answering as the compiled part's do."""

    @staticmethod
    def byte_compress(data: _BytesLike) -> bytes:
        return _control().run(_native.zuv_byte_compress, _bytes_of(data, "compress"))

    @staticmethod
    def byte_uncompress(data: _BytesLike) -> bytes:
        return _control().run(_native.zuv_byte_uncompress, _bytes_of(data, "uncompress"))

    @staticmethod
    def string_compress(text: str) -> str:
        return _control().run(_native.zuv_string_compress, _utf8_of(text, "compress")).decode("utf-8")

    @staticmethod
    def string_uncompress(text: str) -> str:
        return _control().run(_native.zuv_string_uncompress, _utf8_of(text, "uncompress")).decode("utf-8")


# The library is loaded here, from the file _library_path names; the compiled part, where
# there is one, is then bound to that same copy (by its so-name) as it is imported.
_library_file = ctypes.CDLL(_library_path())
_compiled = _compiled_part()
# The C interface's job and library calls (the compiled part answers them as ctypes does),
# and the four operations.
_native: Any
_operations: Any
if _compiled is not None:
    _compiled.set_error_type(Error)
    _native = _operations = _compiled
else:
    _native = _bind(_library_file)
    _operations = _CtypesOperations


def compress(data: _BytesLike, level: int = 6) -> bytes:
    """The ZUV container (bytes) of data (bytes or another bytes-like object).

    level is taken as zlib.compress takes it, an integer -1 to 9 (else TypeError or
    ValueError), so that calls written for zlib work; the container's zlib stream is always
    made at the engine's own level, 6 (zlib's default), whatever level says: the same data
    gives the same container. Raises Error when the control fails (5 for empty data).
    """
    # An int in range passes without a call; anything else gets _level's checks and errors.
    if type(level) is not int or not -1 <= level <= 9:
        _level(level, lowest=-1)
    return cast(bytes, _operations.byte_compress(data))


def uncompress(container: _BytesLike) -> bytes:
    """The bytes held by a container that compress made; raises Error (2 not a container,
    3 damaged, 4 checksum mismatch)."""
    return cast(bytes, _operations.byte_uncompress(container))


def compress_text(text: str) -> str:
    """The ZUV container of text, in text form (str); raises Error (1 for empty text)."""
    return cast(str, _operations.string_compress(text))


def uncompress_text(text: str) -> str:
    """The text held by a container in text form that compress_text made; raises Error
    (2 not a container, 3 damaged, 4 checksum mismatch)."""
    return cast(str, _operations.string_uncompress(text))


def version() -> str:
    """The loaded control library's version, "MAJOR.MINOR.PATCH"."""
    return cast(bytes, _native.zuv_version()).decode("ascii")


# The version of the control library the module loaded, as version() answers it.
__version__: str = version()


# The result code a damaged or cut-short gunzip reports, as the control's "damaged data".
_DAMAGED = 3
# The job results that say the source could not be read (gzip) or opened (gunzip).
_SOURCE_FAILURES = (7, 9)
# The most threads a job runs on; more are taken as this many.
_MOST_THREADS = 64
# How often a job that is being stopped is looked at, in seconds.
_STOP_POLL = 0.01


def _source_os_error(source: _PathLike) -> Optional[OSError]:
    """The OSError that reading source meets now (a missing file, no permission, a folder), or None."""
    try:
        if stat.S_ISDIR(os.stat(source).st_mode):
            return IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), source)
        os.close(os.open(source, os.O_RDONLY | os.O_NONBLOCK))
    except OSError as error:
        return error
    return None


class Job:
    """A gzip or gunzip job that start_gzip or start_gunzip started: progress, pause, resume,
    cancel, wait. Its calls may come from any thread."""

    def __init__(self, handle: int, source: _PathLike) -> None:
        self._handle = handle
        self._source = source
        weakref.finalize(self, _native.zuv_job_free, handle)

    @property
    def running(self) -> bool:
        """The job has not ended yet (False once it has, however it ended)."""
        return bool(_native.zuv_job_running(self._handle))

    @property
    def percent(self) -> int:
        """How far the job is, 0 to 100: gzip counts the source read; gunzip compares what
        it has written with the gzip file's size, so it may reach 100 before the end (it is
        held there)."""
        return int(_native.zuv_job_percent(self._handle))

    def pause(self) -> None:
        """Slows the job to one step of 4096 bytes per 50 ms until resume(); it keeps running
        (running stays True) and cancel() still stops it. Does nothing once it has ended."""
        _native.zuv_job_pause(self._handle)

    def resume(self) -> None:
        """Lets a paused job run at full speed again. Does nothing for a job that runs or has
        ended."""
        _native.zuv_job_resume(self._handle)

    def cancel(self) -> None:
        """Stops the job at its next step; the destination keeps what was written, and wait()
        raises Cancelled. Does nothing once the job has ended."""
        _native.zuv_job_cancel(self._handle)

    @property
    def trailing_garbage(self) -> bool:
        """gunzip: bytes that start no gzip member followed complete data (ignored); zero bytes
        padding the file to its end do not count."""
        return bool(_native.zuv_job_trailing_garbage(self._handle))

    @property
    def cancelled(self) -> bool:
        """The job ended because cancel() stopped it (False while it runs)."""
        return bool(_native.zuv_job_cancelled(self._handle))

    def wait(self, progress: _Progress = None, interval: float = 0.05) -> None:
        """Waits for the end, calling progress(percent) meanwhile; raises on failure (see the
        module's documentation). progress is called every interval seconds while the job runs,
        and once more at its end. An exception that ends the wait early cancels the job."""
        _check_progress(progress)
        try:
            while self.running:
                if progress is not None:
                    progress(self.percent)
                time.sleep(interval)
            if progress is not None:
                progress(self.percent)
        except BaseException:
            self._stop()
            raise
        self._raise_failure()

    def _stop(self) -> None:
        """Cancels the job and waits for it to end, so that the next job can start."""
        self.cancel()
        while self.running:
            time.sleep(_STOP_POLL)

    def _raise_failure(self) -> None:
        result = _native.zuv_job_result(self._handle)
        if result != 0:
            meaning = _text_of(_native.zuv_job_result_meaning(result)) or f"ended with result {result}"
            error = Error(result, f"the job's file {meaning}")
            cause = _source_os_error(self._source) if result in _SOURCE_FAILURES else None
            if cause is not None:
                raise cause from error
            raise error
        if self.cancelled:
            raise Cancelled()
        if _native.zuv_job_damaged(self._handle):
            raise Error(_DAMAGED, "the gzip data is damaged or cut short")


def _started(handle: Optional[int], source: _PathLike) -> Job:
    if not handle:
        raise Error(int(_native.zuv_error_number(None)), _text_of(_native.zuv_error_description(None)))
    return Job(handle, source)


def _path(path: _PathLike, role: str) -> bytes:
    """path (str, bytes or os.PathLike) as the bytes the engine takes; a NUL would cut it."""
    encoded = os.fsencode(path)
    if b"\0" in encoded:
        raise ValueError(f"{role}: embedded null byte")
    return encoded


def _integer(value: Any, name: str) -> int:
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an integer, not {type(value).__name__}") from None


def _level(level: Any, lowest: int = 0) -> int:
    value = _integer(level, "level")
    if not lowest <= value <= 9:
        raise ValueError(f"level must be {lowest} to 9, not {value}")
    return value


def _threads(threads: Any) -> int:
    count = _integer(threads, "threads")
    if count < 1:
        raise ValueError(f"threads must be 1 or more, not {count}")
    return min(count, _MOST_THREADS)


def _stored_name(name: Optional[_PathLike]) -> bytes:
    """The file name for a gzip header, as the bytes the engine stores (b"" for none)."""
    if name is None:
        return b""
    if not isinstance(name, (str, bytes, os.PathLike)):
        raise TypeError(f"name must be str, bytes or os.PathLike, not {type(name).__name__}")
    return _path(name, "name")


def _mtime(mtime: Any) -> int:
    seconds = _integer(mtime, "mtime")
    if not 0 <= seconds <= 0xFFFFFFFF:
        raise ValueError(f"mtime must be 0 to 2**32 - 1, not {seconds}")
    return seconds


def _check_progress(progress: Any) -> None:
    if progress is not None and not callable(progress):
        raise TypeError(f"progress must be callable, not {type(progress).__name__}")


def start_gzip(source: _PathLike, destination: _PathLike, level: int = 6, threads: int = 1, *,
               name: Optional[_PathLike] = None, mtime: int = 0) -> Job:
    """Starts compressing the file source into the gzip file destination at level 0..9, on
    threads threads (1 or more, more than 64 taken as 64); returns the Job. The gzip header
    stores name (str, bytes or os.PathLike, as paths are; at most 255 bytes, else Error
    5004) and mtime (seconds since 1970, 0 to 2**32 - 1) when given; by default it stores
    neither, so that the same data always gives the same file."""
    handle = _native.zuv_gzip_start_named(_path(source, "source"), _path(destination, "destination"),
                                          _level(level), _threads(threads), _stored_name(name), _mtime(mtime))
    return _started(handle, source)


def start_gunzip(source: _PathLike, destination: _PathLike) -> Job:
    """Starts decompressing the gzip file source into destination; returns the Job."""
    return _started(_native.zuv_gunzip_start(_path(source, "source"), _path(destination, "destination")), source)


def gzip(source: _PathLike, destination: _PathLike, level: int = 6, progress: _Progress = None,
         threads: int = 1, *, name: Optional[_PathLike] = None, mtime: int = 0) -> None:
    """Compresses source into the gzip file destination at level 0..9 on threads threads,
    with name and mtime in its header as start_gzip stores them, calling progress(percent),
    and waits for the end (Job.wait tells how a failure is raised)."""
    _check_progress(progress)
    start_gzip(source, destination, level, threads, name=name, mtime=mtime).wait(progress)


def gunzip(source: _PathLike, destination: _PathLike, progress: _Progress = None) -> None:
    """Decompresses the gzip file source into destination, calling progress(percent), and
    waits for the end (Job.wait tells how a failure is raised)."""
    _check_progress(progress)
    start_gunzip(source, destination).wait(progress)
