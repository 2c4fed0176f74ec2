#include "cli/gzip_job.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

#include "cli/cli_error.h"
#include "cli/exit_status.h"
#include "cli/progress_bar.h"
#include "platform/file_stream.h"
#include "platform/tool/readable_file.h"
#include "platform/tool/terminal.h"
#include "zuv/file_job.h"

namespace zuv::cli {
namespace {

using Clock = std::chrono::steady_clock;

// How long each look at the job waits for the standard streams. A look returns as soon
// as a stream is ready, so the wait bounds only how late the job's end is seen: the tool
// holds the pipes' other ends, so no hang-up wakes it when the job closes them. Once the
// job has ended, a last look takes what is ready without waiting.
constexpr std::chrono::milliseconds kPollInterval(2);

std::chrono::milliseconds PollWait(const FileJob& job) {
  return job.Running() ? kPollInterval : std::chrono::milliseconds(0);
}

// A bar on standard error when it is a terminal, but not when standard output is that
// same terminal: the bar would be drawn into the data (zuv gunzip -c F.gz).
bool ShowsProgressBar(bool progress) {
  using platform::StandardStream;
  return progress && platform::IsTerminal(StandardStream::Error) &&
         !platform::IsSameTerminal(StandardStream::Output, StandardStream::Error);
}

// What the bar counts: the percentage of a file of known size, the bytes read from
// standard input, else the bytes written.
enum class ProgressCount { Percent, InputRead, OutputWritten };

ProgressCount CountFor(const JobSource& source) {
  if (source.regular) return ProgressCount::Percent;
  return source.standardInput ? ProgressCount::InputRead : ProgressCount::OutputWritten;
}

FileJob StartJob(const JobRequest& request) {
  try {
    const GzipHeaderFields header{request.origin.name.value_or(""), request.origin.modified};
    return request.compress
               ? FileJob::Gzip(request.sourcePath, request.destinationPath, request.level, request.threads, header)
               : FileJob::Gunzip(request.sourcePath, request.destinationPath);
  } catch (const ControlError& error) {
    if (error.Number() != kErrorJobNotStarted) throw;
    throw CliError(kExitJobRefused,
                   "the engine did not start the job (a job is already running, or no worker thread could be created)");
  }
}

// Where the job stands: the part of the source read, with its percentage when the source
// is a file of known size.
class JobProgress {
 public:
  // Keeps references to all three arguments, so they must outlive this object. The clock for the
  // elapsed seconds starts here.
  JobProgress(const JobRequest& request, const JobSource& source, const platform::StandardStreamRelay& relay)
      : request_(request), source_(source), relay_(relay), start_(Clock::now()) {}

  Progress At(int percent) const {
    Progress progress;
    progress.seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    switch (CountFor(source_)) {
      case ProgressCount::Percent:
        progress.percent = std::clamp(percent, 0, 100);
        progress.bytes = source_.size * static_cast<std::uint64_t>(*progress.percent) / 100;
        break;
      case ProgressCount::InputRead: progress.bytes = relay_.InputBytes(); break;
      case ProgressCount::OutputWritten: progress.bytes = request_.writtenBytes ? request_.writtenBytes() : 0; break;
    }
    return progress;
  }

 private:
  const JobRequest& request_;
  const JobSource& source_;
  const platform::StandardStreamRelay& relay_;
  Clock::time_point start_;
};

// The first bytes of the file at path, at most count of them (none when it cannot be read).
std::vector<std::uint8_t> FileHead(const std::string& path, std::size_t count) {
  std::vector<std::uint8_t> head(count);
  platform::FileStream file;
  std::size_t read = 0;
  if (file.Open(path.c_str(), "rb")) read = file.Read(reinterpret_cast<char*>(head.data()), head.size());
  head.resize(read);
  return head;
}

// Whether head is the start of a gzip member cut short (at least its magic): the magic and
// the deflate method, as far as head reaches.
bool StartsAsGzip(std::span<const std::uint8_t> head) {
  constexpr std::uint8_t kStart[] = {0x1F, 0x8B, 8};
  const std::size_t compared = std::min(head.size(), std::size(kStart));
  return compared >= 2 && std::equal(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(compared), kStart);
}

constexpr std::size_t kFixedPart = kSmallestGzipHeader;
constexpr std::uint8_t kHeaderChecksum = 0x02, kExtra = 0x04, kName = 0x08, kComment = 0x10;

// Where the name starts, when the header has one: after the fixed part and the extra field
// (whose length bytes must be there).
std::size_t NameStart(std::span<const std::uint8_t> bytes) {
  const std::uint8_t flags = bytes[3];
  std::size_t start = kFixedPart;
  if ((flags & kExtra) && bytes.size() >= start + 2) {
    start += 2 + (static_cast<std::size_t>(bytes[start]) | static_cast<std::size_t>(bytes[start + 1]) << 8);
  }
  return start;
}

}  // namespace

GzipOrigin GzipOriginOf(std::span<const std::uint8_t> bytes) {
  GzipOrigin origin;
  if (!StartsAsGzip(bytes) || !GzipHeaderLength(bytes)) return origin;
  for (std::size_t byte = 0; byte < 4; ++byte) origin.modified |= std::uint32_t{bytes[4 + byte]} << (8 * byte);
  if (bytes[3] & kName) {
    const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(NameStart(bytes));
    origin.name = std::string(start, std::find(start, bytes.end(), std::uint8_t{0}));
  }
  return origin;
}

GzipOrigin ReadGzipOrigin(const std::string& path) { return GzipOriginOf(FileHead(path, kLongestGzipHeadKept)); }

GzipOrigin OriginOfFile(const std::string& path) {
  namespace fs = std::filesystem;
  GzipOrigin origin;
  origin.name = fs::path(path).filename().string();
  std::error_code error;
  const fs::file_time_type modified = fs::last_write_time(path, error);
  if (error) return origin;
  const auto seconds =
      std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(modified)).time_since_epoch().count();
  if (seconds > 0 && seconds <= std::numeric_limits<std::uint32_t>::max()) {
    origin.modified = static_cast<std::uint32_t>(seconds);
  }
  return origin;
}

std::optional<std::size_t> GzipHeaderLength(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kFixedPart) return std::nullopt;
  const std::uint8_t flags = bytes[3];
  if ((flags & kExtra) && bytes.size() < kFixedPart + 2) return std::nullopt;
  std::size_t length = NameStart(bytes);
  for (const std::uint8_t text : {kName, kComment}) {
    if (!(flags & text)) continue;
    const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size()));
    const auto end = std::find(start, bytes.end(), std::uint8_t{0});
    if (end == bytes.end()) return std::nullopt;
    length = static_cast<std::size_t>(end - bytes.begin()) + 1;
  }
  if (flags & kHeaderChecksum) length += 2;
  if (length > bytes.size()) return std::nullopt;
  return length;
}

std::uint64_t GzipFraming(const std::string& path) {
  return GzipHeaderLength(FileHead(path, kLongestGzipHeadKept)).value_or(kSmallestGzipHeader) + kGzipTrailerSize;
}

void RequireJobPath(const std::string& path, const std::string& role) {
  // Counts bytes, not characters: 255 are accepted, 256 are refused.
  if (path.size() > kLongestJobPath) throw CliError(kExitUsage, role + " is longer than 255 bytes: " + path);
}

JobSource ExamineJobSource(const Operand& operand) {
  JobSource source;
  if (operand.source.empty()) {
    RequireOpenStandardStream(platform::StandardStream::Input, kExitCannotRead);
    source.standardInput = true;
    return source;
  }
  RequireJobPath(operand.source, "FILE");
  platform::ReadableFile file;
  std::error_code error = platform::ExamineReadableFile(operand.source, file);
  if (!error && file.folder) error = std::make_error_code(std::errc::is_a_directory);
  if (error) throw CliError(kExitCannotRead, operand.source + ": " + error.message());
  source.regular = file.regular;
  source.size = file.size;
  return source;
}

bool BarCountsOutput(const JobSource& source, bool progress) {
  return CountFor(source) == ProgressCount::OutputWritten && ShowsProgressBar(progress);
}

void OpenRelay(platform::StandardStreamRelay& relay, bool fromStandardInput, bool toStandardOutput, bool relayOutput) {
  using Route = platform::StandardStreamRelay::OutputRoute;
  if (toStandardOutput) RequireOpenStandardStream(platform::StandardStream::Output, kExitWriteIncomplete);
  const Route route = relayOutput ? Route::Relayed : Route::DirectWherePossible;
  if (const std::error_code error = relay.Open(fromStandardInput, toStandardOutput, route)) {
    throw CliError(kExitControlError, "cannot make a pipe for the standard streams: " + error.message());
  }
}

JobOutcome RunGzipJob(const JobRequest& request, const JobSource& source, platform::StandardStreamRelay& relay) {
  // What a short source holds, read before the job takes it from standard input.
  std::vector<std::uint8_t> head;
  if (!request.compress && source.standardInput) {
    std::error_code error;
    const std::span<const std::uint8_t> peeked = relay.Peek(kShortestGzipForJob, error);
    head.assign(peeked.begin(), peeked.end());
  }
  FileJob job = StartJob(request);
  const JobProgress progress(request, source, relay);
  ProgressBar bar(ShowsProgressBar(request.progress), request.label);
  std::error_code inputError;
  std::error_code outputError;
  job.Wait(
      [&](int percent) {
        // Waits for the standard streams instead of sleeping between two looks.
        if (const std::error_code error = relay.Pump(PollWait(job))) {
          if (relay.OutputFailed()) {
            if (!outputError) job.Cancel();
            outputError = error;
          } else {
            inputError = error;
          }
        }
        bar.Show(progress.At(percent));
      },
      std::chrono::milliseconds(0));
  if (const std::error_code error = relay.Finish(); error && !outputError) outputError = error;

  JobOutcome outcome;
  outcome.result = static_cast<std::int32_t>(job.Result());
  outcome.damaged = job.DataDamaged();
  outcome.trailingGarbage = job.TrailingGarbage();
  // The job's own write to standard output failed: the reason as the relay would give it.
  if (relay.OutputDirect() && outcome.result == ZUV_JOB_WRITE_INCOMPLETE && !outputError) {
    outputError = relay.DirectOutputError();
  }
  if (outcome.result == ZUV_JOB_SOURCE_NOT_GZIP) {
    if (!source.standardInput) head = FileHead(request.sourcePath, kShortestGzipForJob);
    if (head.size() < kShortestGzipForJob && StartsAsGzip(head)) {
      outcome.result = ZUV_JOB_DONE;
      outcome.damaged = true;
    }
  }
  const bool complete = outcome.result == ZUV_JOB_DONE && !outcome.damaged && !inputError && !outputError;
  if (complete) {
    bar.Finish(progress.At(100));
  } else {
    bar.Clear();
  }
  if (inputError) throw CliError(kExitCannotRead, "stdin: " + inputError.message());
  if (outputError) throw CliError(kExitWriteIncomplete, "stdout: " + outputError.message());
  return outcome;
}

std::string JobFailureMessage(std::int32_t result, const Operand& operand) {
  const char* meaning = JobResultMeaning(result);
  // A code without a known meaning cannot be tied to the source or the output, so neither is
  // named.
  if (!meaning) return "the job ended with result code " + std::to_string(result);
  return (JobResultNamesSource(result) ? operand.SourceName() : operand.OutputName()) + ": " + meaning;
}

}  // namespace zuv::cli
