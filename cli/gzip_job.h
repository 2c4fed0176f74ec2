// One engine gzip job for a FILE operand (zuv gzip, zuv gunzip, zuv test): its source
// examined first, standard input passed through a pipe, standard output through one or
// to the job itself, a progress bar, and how it ended. Failures throw CliError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "cli/file_operands.h"
#include "platform/tool/stream_relay.h"
#include "zuv/job_results.h"

namespace zuv::cli {

// A gzip member's header is at least 10 bytes; its trailer is its CRC-32 and ISIZE.
inline constexpr std::size_t kSmallestGzipHeader = 10;
inline constexpr std::size_t kGzipTrailerSize = 8;
// How much of a gzip file's start is looked at to find where its first header ends (a file
// name or comment may be long).
inline constexpr std::size_t kLongestGzipHeadKept = std::size_t{1} << 16;
// The engine's gzip header is the fixed part alone: no name, no time.
inline constexpr std::uint64_t kEngineGzipFraming = kSmallestGzipHeader + kGzipTrailerSize;

// The length of the gzip header at the start of bytes (10 bytes, then the optional extra
// field, name, comment and header checksum that its flags announce); nothing when bytes
// end before it does.
std::optional<std::size_t> GzipHeaderLength(std::span<const std::uint8_t> bytes);

// What the first header of a gzip file tells of the original file: the name it stores
// (FNAME; nothing when it has none) and its modification time (MTIME, 0 for none).
struct GzipOrigin {
  std::optional<std::string> name;
  std::uint32_t modified = 0;
};

// The origin in the header at the start of bytes; none of either when bytes end before
// the header does, or do not start as a gzip member.
GzipOrigin GzipOriginOf(std::span<const std::uint8_t> bytes);

// The origin in the first header of the gzip file at path (nothing for a header longer
// than kLongestGzipHeadKept).
GzipOrigin ReadGzipOrigin(const std::string& path);

// What a compression with -N stores of the file at path: its base name and modification
// time (0 when it is before 1970 or past what 32 bits hold).
GzipOrigin OriginOfFile(const std::string& path);

// The header and trailer of the gzip file at path, as gzip -l and -v leave them out of the
// ratio (the fixed part alone when the header cannot be read or is longer than
// kLongestGzipHeadKept).
std::uint64_t GzipFraming(const std::string& path);

// A decompression job answers "not a gzip file" (9) for a source of fewer bytes than this,
// even one that starts as gzip data does: RunGzipJob tells that one as damaged instead.
inline constexpr std::size_t kShortestGzipForJob = 20;

// The engine keeps each path in 255 bytes and a terminator.
inline constexpr std::size_t kLongestJobPath = 255;

// Throws CliError (64) when path is longer than the engine takes; role names it.
void RequireJobPath(const std::string& path, const std::string& role);

struct JobSource {
  bool standardInput = false;
  bool regular = false;  // an ordinary file, whose size gives the job a percentage
  std::uint64_t size = 0;
};

// The operand's source as the job will read it. Throws CliError 64 for a path too long for
// the engine, and 7 (the job's code for a source that cannot be read) with the system's
// reason for one that cannot be opened or is a folder (also "stdin: Bad file descriptor"
// when zuv was started with standard input closed).
JobSource ExamineJobSource(const Operand& operand);

// Whether the progress bar, when one shows, counts the bytes written rather than the part
// of the source read: for a source that is neither an ordinary file nor standard input.
bool BarCountsOutput(const JobSource& source, bool progress);

// Makes the pipes that stand for standard input and output (70 when it cannot; 12 when
// zuv was started with standard output closed). Unless relayOutput, standard output that
// the job can open itself as the same stream (a pipe, the null device) is given to it
// instead of a pipe.
void OpenRelay(platform::StandardStreamRelay& relay, bool fromStandardInput, bool toStandardOutput,
               bool relayOutput = true);

struct JobRequest {
  bool compress = true;
  int level = 6;
  int threads = 1;       // of a compression
  GzipOrigin origin;     // the name and time a compression stores in the header
  bool progress = true;  // a bar on standard error when it is a terminal
  std::string label;     // the bar's label
  std::string sourcePath;
  std::string destinationPath;
  std::function<std::uint64_t()> writtenBytes;  // what the destination holds so far
};

struct JobOutcome {
  std::int32_t result = ZUV_JOB_DONE;
  bool damaged = false;          // the gzip data was damaged or cut short
  bool trailingGarbage = false;  // the gzip data was whole, and bytes that start no member followed it
};

// Runs the job to its end, pumping the relay meanwhile. Throws CliError 75 when the
// engine does not start it, 7 when standard input cannot be read and 12 with the system's
// reason when standard output cannot be written (a relayed job is then cancelled; one
// that writes standard output itself stops there). A source that the engine calls no
// gzip file only for being short, as it starts with the gzip magic and the deflate method,
// is a gzip file cut short: damaged, with nothing restored.
JobOutcome RunGzipJob(const JobRequest& request, const JobSource& source, platform::StandardStreamRelay& relay);

// "FILE: meaning" for a job's failing result, naming the source or the output.
std::string JobFailureMessage(std::int32_t result, const Operand& operand);

}  // namespace zuv::cli
