// The exit statuses of zuv beyond the result codes it passes through (0 to 5 and 255 from
// the codec, 0 and 7 to 12 from file jobs). The numbers from 64 on follow the usual
// sysexits values. A termination signal ends zuv by that signal instead (the shell shows
// 128 + its number: 130 for Ctrl-C, 143 for SIGTERM).
#pragma once

namespace zuv::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitDamagedData = 3;      // a gzip source held damaged or truncated data
inline constexpr int kExitTrailingGarbage = 6;  // a gzip source restored whole, with bytes after it ignored
inline constexpr int kExitInputTooLarge = 27;   // more than a container holds (the system's number for EFBIG)
inline constexpr int kExitUsage = 64;           // bad command line, unknown suffix, a terminal refused, a path
                                                // too long for a job, OUT is FILE
inline constexpr int kExitInvalidText = 65;     // --text input that is not UTF-8
inline constexpr int kExitNoInput = 66;         // FILE cannot be read
inline constexpr int kExitControlError = 70;    // the control raised an error (engine unavailable)
inline constexpr int kExitCannotWrite = 73;     // OUT cannot be written, or exists already (without -f)
inline constexpr int kExitJobRefused = 75;      // the engine did not start the job

}  // namespace zuv::cli
