#include "job_commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "cli_error.h"
#include "exit_status.h"
#include "platform/file_identity.h"
#include "platform/interrupt.h"
#include "platform/terminal.h"
#include "progress_bar.h"
#include "zuv/engine_session.h"
#include "zuv/job_results.h"

namespace zuv::cli {
namespace {

using Clock = std::chrono::steady_clock;

enum class JobKind { Compress, Uncompress };

struct JobOptions {
  JobKind kind = JobKind::Compress;
  int level = 6;
  bool noProgress = false;
  std::string source;
  std::string destination;
};

struct JobOutcome {
  std::int32_t result = 0;
  bool damaged = false;          // the gzip reader met damaged or truncated data
  bool trailingGarbage = false;  // the gzip data was whole, and bytes that start no member followed it
  bool cancelled = false;        // Ctrl-C stopped the job
};

// The engine keeps each path in 255 bytes and a terminator.
constexpr std::size_t kLongestEnginePath = 255;
constexpr auto kPollInterval = std::chrono::milliseconds(20);

void RequireEnginePath(const std::string& path, const std::string& role) {
  if (path.size() > kLongestEnginePath) {
    throw CliError(kExitUsage, role + " is longer than 255 bytes: " + path);
  }
}

std::uint64_t FileSizeOrZero(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

void StartJob(EngineSession& engine, const JobOptions& options) {
  if (options.kind == JobKind::Compress && engine.Call("compressionlevel", options.level) != 0) {
    throw CliError(kExitUsage, "the compression level must be 0 to 9");
  }
  engine.Call("setfinished", 0);
  const char* command = options.kind == JobKind::Compress ? "compress" : "uncompress";
  if (engine.CallWithTexts(command, options.source, options.destination) != 0) {
    // The engine refuses a job whose destination is its source; say so as a usage error.
    if (platform::IsSameFile(options.source.c_str(), options.destination.c_str())) {
      throw CliError(kExitUsage, "SOURCE " + options.source + " and DEST " + options.destination + " are the same file");
    }
    throw CliError(kExitJobRefused,
                   "the engine did not start the job (a job is already running, or no worker thread could be created)");
  }
}

class JobWatch {
 public:
  JobWatch(EngineSession& engine, const JobOptions& options)
      : engine_(engine),
        options_(options),
        sourceSize_(FileSizeOrZero(options.source)),
        start_(Clock::now()),
        bar_(!options.noProgress && platform::IsTerminal(platform::StandardStream::Error),
             options.kind == JobKind::Compress ? "gzip  " : "gunzip") {}

  // Polls until the job is done; Ctrl-C cancels it and waits for it to stop.
  JobOutcome WaitForEnd() {
    bool cancelled = false;
    while (engine_.Call("status") != 0) {
      if (platform::InterruptRequested()) {
        if (!cancelled) {
          bar_.Clear();
          ReportError("interrupted: cancelling the job");
        }
        cancelled = true;
        // Sent at every poll: a request that reaches the job before it begins is cleared there.
        engine_.Call("cancel");
      } else {
        bar_.Show(Current(engine_.Call("getporcentagem")));
      }
      std::this_thread::sleep_for(kPollInterval);
    }
    JobOutcome outcome;
    outcome.result = engine_.Call("getintret");
    outcome.damaged = options_.kind == JobKind::Uncompress && engine_.Call("readerror") == 1;
    outcome.trailingGarbage = options_.kind == JobKind::Uncompress && engine_.Call("trailinggarbage") == 1;
    outcome.cancelled = cancelled;
    if (outcome.result == 0 && !outcome.damaged && !cancelled) {
      bar_.Finish(Current(100));
    } else {
      bar_.Clear();
    }
    return outcome;
  }

 private:
  // Compression counts the part of SOURCE read; decompression what DEST holds, since the
  // engine's percentage of a decompression compares the output with the compressed size.
  Progress Current(int percent) const {
    Progress progress;
    progress.percent = percent;
    progress.bytes = options_.kind == JobKind::Compress
                         ? sourceSize_ * static_cast<std::uint64_t>(std::clamp(percent, 0, 100)) / 100
                         : FileSizeOrZero(options_.destination);
    progress.seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    return progress;
  }

  EngineSession& engine_;
  const JobOptions& options_;
  std::uint64_t sourceSize_;
  Clock::time_point start_;
  ProgressBar bar_;
};

// "FILE: meaning", naming the file the result speaks of.
std::string FailureMessage(std::int32_t result, const JobOptions& options) {
  const char* meaning = JobResultMeaning(result);
  if (!meaning) return "the job ended with result code " + std::to_string(result);
  return (JobResultNamesSource(result) ? options.source : options.destination) + ": " + meaning;
}

std::string CancelMessage(const JobOptions& options) {
  const std::string size = std::to_string(FileSizeOrZero(options.destination)) + " bytes";
  return options.kind == JobKind::Compress
             ? "cancelled: " + options.destination + " holds a complete gzip file of the first part of " +
                   options.source + " (" + size + ")"
             : "cancelled: " + options.destination + " holds the first " + size + " of the uncompressed data";
}

std::string DamageMessage(const JobOptions& options) {
  return options.source + " holds damaged or truncated gzip data; " + options.destination + " holds the " +
         std::to_string(FileSizeOrZero(options.destination)) + " bytes restored before the damage";
}

int Conclude(const JobOutcome& outcome, const JobOptions& options) {
  if (outcome.result != ZUV_JOB_DONE) {
    ReportError(FailureMessage(outcome.result, options));
    return outcome.result > 0 && outcome.result <= 255 ? static_cast<int>(outcome.result) : 255;
  }
  if (outcome.cancelled) {
    ReportError(CancelMessage(options));
    return kExitInterrupted;
  }
  if (outcome.damaged) {
    ReportError(DamageMessage(options));
    return kExitDamagedData;
  }
  if (outcome.trailingGarbage) {
    ReportError(options.source + ": decompression OK, trailing garbage ignored");
    return kExitTrailingGarbage;
  }
  return kExitSuccess;
}

int RunJob(const JobOptions& options) {
  RequireEnginePath(options.source, "SOURCE");
  RequireEnginePath(options.destination, "DEST");
  platform::WatchForInterrupt();
  EngineSession engine;
  StartJob(engine, options);
  return Conclude(JobWatch(engine, options).WaitForEnd(), options);
}

void AddJobCommand(CLI::App& app, int& exitStatus, JobKind kind) {
  const bool compress = kind == JobKind::Compress;
  auto options = std::make_shared<JobOptions>();
  options->kind = kind;

  CLI::App* command = app.add_subcommand(
      compress ? "gzip" : "gunzip",
      compress ? "Compress the file SOURCE into the gzip file DEST" : "Decompress the gzip file SOURCE into DEST");
  if (compress) {
    command->add_option("--level", options->level, "Deflate level, 0 (store) to 9 (smallest); 6 if not given")
        ->check(CLI::Range(0, 9))
        ->option_text("N");
  }
  command->add_flag("--no-progress", options->noProgress, "Show no progress bar");
  command->add_option("SOURCE", options->source, "File to read")->required()->type_name("");
  command->add_option("DEST", options->destination, "File to write (replaced if it exists)")->required()->type_name("");
  command->footer(compress ? "Example:\n  zuv gzip --level 9 report.csv report.csv.gz"
                           : "Example:\n  zuv gunzip report.csv.gz report.csv");
  command->callback([options, &exitStatus] { exitStatus = RunJob(*options); });
}

}  // namespace

void AddJobCommands(CLI::App& app, int& exitStatus) {
  AddJobCommand(app, exitStatus, JobKind::Compress);
  AddJobCommand(app, exitStatus, JobKind::Uncompress);
}

}  // namespace zuv::cli
