// The exit statuses of zuv: one table, with one meaning for each number in every command.
// 0 to 5 and 255 are the codec's result codes and 7 to 12 the file job's result codes,
// passed through as they are; every command uses the job's numbers for a FILE it cannot
// read (7), an OUT it cannot create (8 when compressing, 11 when decompressing) and an
// output it cannot write completely (12). The numbers from 64 on are the tool's own
// refusals, numbered as the usual sysexits values. A termination signal ends zuv by that
// signal instead (the shell shows 128 + its number: 130 for Ctrl-C, 143 for SIGTERM).
// --help prints this table; the tests hold the README's and the manual page's against it.
#pragma once

#include "zuv/job_results.h"
#include "zuv/result_codes.h"

namespace zuv::cli {

inline constexpr int kExitSuccess = ZUV_RESULT_NO_ERROR;
inline constexpr int kExitDamagedData = ZUV_RESULT_DAMAGED_COMPRESSED_STRING;  // also damaged or truncated gzip data
inline constexpr int kExitTrailingGarbage = 6;  // gzip data restored whole, with bytes after it ignored
inline constexpr int kExitCannotRead = ZUV_JOB_SOURCE_UNREADABLE;  // FILE cannot be opened or read
inline constexpr int kExitCannotCreateCompressed = ZUV_JOB_GZIP_DESTINATION_UNWRITABLE;  // OUT of a compression
inline constexpr int kExitNotGzip = ZUV_JOB_SOURCE_NOT_GZIP;
inline constexpr int kExitCannotCreateRestored = ZUV_JOB_DESTINATION_UNWRITABLE;  // OUT of a decompression
inline constexpr int kExitWriteIncomplete = ZUV_JOB_WRITE_INCOMPLETE;             // OUT or stdout not written whole
inline constexpr int kExitInputTooLarge = 27;  // more than a container holds (the system's number for EFBIG)
inline constexpr int kExitUsage = 64;          // bad command line, unknown suffix, a terminal refused, ...
inline constexpr int kExitInvalidText = 65;    // --text input that is not UTF-8
inline constexpr int kExitControlError = 70;   // the control raised an error (engine unavailable)
inline constexpr int kExitOutputExists = 73;   // OUT exists already (without -f), or is not an ordinary file
inline constexpr int kExitJobRefused = 75;     // the engine did not start the job
inline constexpr int kExitUnexpected = ZUV_RESULT_UNEXPECTED;

struct ExitStatusText {
  int status;
  const char* meaning;  // plain text; --help wraps it
};

inline constexpr ExitStatusText kExitStatuses[] = {
    {kExitSuccess, "success"},
    {ZUV_RESULT_EMPTY_STRING, "empty input (--text)"},
    {ZUV_RESULT_INVALID_COMPRESSED_STRING, "not a ZUV container (test, list: neither a ZUV container nor a gzip file)"},
    {kExitDamagedData,
     "damaged compressed data, also damaged or truncated gzip data (gunzip then writes no output file, "
     "and with -c the part before the damage)"},
    {ZUV_RESULT_CRC_DATA_ERROR, "checksum mismatch"},
    {ZUV_RESULT_EMPTY_BYTE_ARRAY, "empty input (byte mode)"},
    {kExitTrailingGarbage,
     "gunzip, test, list: all the data is there; bytes after the gzip data were ignored (a warning)"},
    {kExitCannotRead,
     "FILE cannot be opened or read (every command), or it ended before the size it had when the job started, "
     "or it cannot be removed (--rm); also standard input closed"},
    {kExitCannotCreateCompressed, "OUT cannot be created (gzip, compress)"},
    {kExitNotGzip, "FILE is not a gzip file (gunzip)"},
    {ZUV_JOB_GZIP_SOURCE_UNREADABLE, "the gzip reader could not be set up (out of memory)"},
    {kExitCannotCreateRestored, "OUT cannot be created (gunzip, uncompress)"},
    {kExitWriteIncomplete,
     "OUT or standard output could not be written completely (is the disk full?) or moved into place; "
     "also standard output closed"},
    {kExitInputTooLarge, "FILE is too large for a container (more than 2147483647 bytes)"},
    {kExitUsage,
     "usage error; also FILE without the suffix to remove or that is a device (without -f, -c, -o), "
     "compressed data to or from a terminal (without -f), a path longer than 255 bytes for a gzip job, "
     "and OUT that is FILE"},
    {kExitInvalidText, "--text input that is not valid UTF-8"},
    {kExitControlError, "the compression engine is unavailable (control error 5001)"},
    {kExitOutputExists, "OUT exists already (without -f), or is not an ordinary file"},
    {kExitJobRefused, "the engine did not start the job"},
    {kExitUnexpected, "unexpected error"},
};

}  // namespace zuv::cli
