#include "cli/job_commands.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_error.h"
#include "cli/exit_status.h"
#include "cli/file_operands.h"
#include "cli/gzip_job.h"
#include "cli/io.h"
#include "platform/tool/terminal.h"

namespace zuv::cli {
namespace {

enum class JobKind { Compress, Uncompress };

constexpr int kDefaultLevel = 6;
constexpr int kDefaultThreads = 1;

struct JobOptions {
  JobKind kind = JobKind::Compress;
  int level = kDefaultLevel;
  int threads = kDefaultThreads;
  bool noProgress = false;
  bool name = false;  // -N: the name and time go into the header, or come from it
  FileOptions files;
};

OutputNaming NamingFor(JobKind kind) {
  const bool compress = kind == JobKind::Compress;
  return OutputNaming{kGzipSuffixes, compress, compress, !compress};
}

// The status of an output the job's kind cannot create: the job's own result code for it.
OutputStatuses OutputStatusesFor(JobKind kind) {
  return OutputStatuses{kind == JobKind::Compress ? kExitCannotCreateCompressed : kExitCannotCreateRestored,
                        kExitWriteIncomplete};
}

// The name a gunzip -N output takes, in FILE's folder: the base name stored in the header,
// which may name no other folder. Throws CliError 11 for one that names no file.
std::string StoredOutputName(const std::string& source, const std::string& stored) {
  const std::string base = stored.substr(stored.find_last_of('/') + 1);
  if (base.empty() || base == "." || base == "..") {
    throw CliError(kExitCannotCreateRestored,
                   source + ": the name stored in its gzip header is no file name: \"" + stored + "\"");
  }
  return (std::filesystem::path(source).parent_path() / base).string();
}

// With -N, gunzip's output named after FILE takes the name the header stores, if any.
Operand WithStoredName(Operand operand, const FileOptions& files, const GzipOrigin& origin) {
  const bool namedAfterFile = !operand.source.empty() && !operand.output.empty() && files.output.empty();
  if (namedAfterFile && origin.name) operand.output = StoredOutputName(operand.source, *origin.name);
  return operand;
}

std::string DamageMessage(const Operand& operand, std::uint64_t restored) {
  std::string message = operand.SourceName() + " holds damaged or truncated gzip data";
  if (operand.output.empty()) return message + "; the data before the damage was written";
  return message + "; nothing was written to " + operand.output + " (zuv gunzip -c gives the " +
         std::to_string(restored) + " bytes before the damage)";
}

int RunJobOn(const std::string& file, const JobOptions& options) {
  const bool compress = options.kind == JobKind::Compress;
  Operand operand = NameOperand(file, options.files, NamingFor(options.kind));
  const JobSource source = ExamineJobSource(operand);
  // -N: what a compression stores of FILE (nothing of standard input, as gzip), or what
  // the header of a gzip FILE holds.
  GzipOrigin origin;
  if (options.name && !source.standardInput)
    origin = compress ? OriginOfFile(operand.source) : ReadGzipOrigin(operand.source);
  if (!compress) operand = WithStoredName(operand, options.files, origin);
  RequireJobPath(operand.output, "OUT");
  RequireFreeOutput(operand, options.files.force);
  Output output(operand, OutputStatusesFor(options.kind), kLongestJobPath);

  JobRequest request;
  request.progress = !options.noProgress && !options.files.quiet;
  // The job writes standard output itself where it can, but not when a figure counts what
  // reaches it (-v's ratio, the bar of a source of unknown size), nor when it is FILE
  // itself (zuv gzip -c /dev/null >/dev/null), which the engine refuses as a destination.
  const bool relayOutput =
      options.files.verbose || BarCountsOutput(source, request.progress) ||
      (!source.standardInput && platform::IsFileOfStream(operand.source, platform::StandardStream::Output));
  platform::StandardStreamRelay relay;
  OpenRelay(relay, source.standardInput, output.IsStandardOutput(), relayOutput);
  request.compress = compress;
  request.level = options.level;
  request.threads = options.threads;
  if (compress) request.origin = origin;
  request.label = (compress ? "gzip " : "gunzip ") + operand.SourceName();
  request.sourcePath = source.standardInput ? relay.InputPath() : operand.source;
  request.destinationPath = output.IsStandardOutput() ? relay.OutputPath() : output.JobPath();
  request.writtenBytes = [&output, &relay] { return output.IsStandardOutput() ? relay.OutputBytes() : output.Size(); };
  const JobOutcome outcome = RunGzipJob(request, source, relay);

  if (outcome.result != ZUV_JOB_DONE) {
    ReportError(JobFailureMessage(outcome.result, operand));
    return outcome.result > 0 && outcome.result <= 255 ? static_cast<int>(outcome.result) : 255;
  }
  // What came before the damage is not the file: it never takes OUT's name, and the
  // temporary file is removed with output (standard output has had it already).
  if (outcome.damaged) {
    ReportError(DamageMessage(operand, output.Size()));
    return kExitDamagedData;
  }
  const std::uint64_t written = request.writtenBytes();
  output.Commit(operand, options.files.force, compress ? 0 : origin.modified);
  if (options.files.verbose) {
    const std::uint64_t read = source.regular ? source.size : relay.InputBytes();
    if (compress) {
      const std::uint64_t storedName = origin.name ? origin.name->size() + 1 : 0;
      ReportDone(options.files, operand, read, written, kEngineGzipFraming + storedName);
    } else {
      ReportDone(options.files, operand, written, read,
                 source.regular ? GzipFraming(operand.source) : kEngineGzipFraming);
    }
  }
  // FILE with bytes after its gzip data is kept: they are not in the output.
  if (outcome.trailingGarbage) {
    ReportWarning(options.files, operand.SourceName() + ": decompression OK, trailing garbage ignored");
    return kExitTrailingGarbage;
  }
  RemoveSourceAfterSuccess(options.files, operand);
  return kExitSuccess;
}

int RunJobs(const JobOptions& options) {
  RequireOneOutputChoice(options.files);
  return ForEachFile(options.files, [&options](const std::string& file) { return RunJobOn(file, options); });
}

// -0 ... -9, --fast and --best, and --level N: the one given last counts.
void AddLevelOptions(CLI::App& command, JobOptions& options) {
  auto levels = std::make_shared<std::vector<std::pair<CLI::Option*, int>>>();
  CLI::Option* levelOption = command
                                 .add_option("--level", options.level,
                                             "Deflate level 0 (store) to 9 (smallest), 6 if not given; also -0 ... -9")
                                 ->check(CLI::Range(0, 9))
                                 ->option_text("N")
                                 ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  for (int level = 0; level <= 9; ++level) {
    levels->emplace_back(command.add_flag("-" + std::to_string(level))->group(""), level);
  }
  levels->emplace_back(command.add_flag("--fast")->group(""), 1);
  levels->emplace_back(command.add_flag("--best")->group(""), 9);
  command.preparse_callback([&options](std::size_t) { options.level = kDefaultLevel; });
  command.parse_complete_callback([&command, &options, levels, levelOption] {
    for (const CLI::Option* given : command.parse_order()) {
      if (given == levelOption) options.level = levelOption->as<int>();
      for (const auto& [flag, level] : *levels) {
        if (given == flag) options.level = level;
      }
    }
  });
}

// "" for a whole number from 1 up to what an int holds, else what is wrong with text.
std::string CheckThreadCount(const std::string& text) {
  int count = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, count);
  // All three tests are needed: from_chars reports empty text, a leading blank or plus sign and a
  // number too large for an int as errors, but it accepts "8x" by stopping at the x, and it parses
  // "0" and "-2" without complaint.
  if (error == std::errc() && stop == end && count >= 1) return {};
  return "the thread count must be a whole number of 1 or more, not \"" + text + "\"";
}

// -p N, --threads N: the engine takes at most 64 threads (more count as 64).
void AddThreadsOption(CLI::App& command, JobOptions& options) {
  command
      .add_option("-p,--threads", options.threads,
                  "Compress on N threads (at most 64 are used), in blocks that form one gzip member; 1 if not given")
      ->check(CLI::Validator([](std::string& text) { return CheckThreadCount(text); }, ""))
      ->option_text("N");
  command.preparse_callback([&options](std::size_t) { options.threads = kDefaultThreads; });
}

// -n and -N: the one given last counts; -n is the default.
void AddNameOptions(CLI::App& command, JobOptions& options, bool compress) {
  command
      .add_flag_callback(
          "-n,--no-name", [&options] { options.name = false; },
          compress ? "Store no file name or time in the header (the default)"
                   : "Take no name or time from the header (the default)")
      ->trigger_on_parse();
  command
      .add_flag_callback(
          "-N,--name", [&options] { options.name = true; },
          compress ? "Store FILE's name and modification time in the header"
                   : "Name the output in FILE's folder as the header says, and give it the time "
                     "stored there")
      ->trigger_on_parse();
}

void AddJobCommand(CLI::App& app, int& exitStatus, JobKind kind) {
  const bool compress = kind == JobKind::Compress;
  auto options = std::make_shared<JobOptions>();
  options->kind = kind;

  CLI::App* command =
      app.add_subcommand(compress ? "gzip" : "gunzip", compress ? "Compress each FILE into the gzip file FILE.gz"
                                                                : "Decompress each gzip file FILE.gz into FILE");
  if (compress) AddLevelOptions(*command, *options);
  if (compress) AddThreadsOption(*command, *options);
  command->add_flag("--no-progress", options->noProgress, "Show no progress bar");
  AddNameOptions(*command, *options, compress);
  AddFileOptions(*command, options->files, true);
  command->footer(compress ? "Example:\n  zuv gzip -9 report.csv                  writes report.csv.gz\n"
                             "  zuv gzip -p 8 big.log                   on 8 threads\n"
                             "  tar c docs | zuv gzip > docs.tar.gz     standard input to standard output"
                           : "Example:\n  zuv gunzip report.csv.gz                writes report.csv\n"
                             "  zuv gunzip -c docs.tar.gz | tar t       to standard output");
  command->callback([options, &exitStatus] { exitStatus = RunJobs(*options); });
}

}  // namespace

// Each call makes its own JobOptions, so the two commands share no settings, only the exit status.
void AddJobCommands(CLI::App& app, int& exitStatus) {
  AddJobCommand(app, exitStatus, JobKind::Compress);
  AddJobCommand(app, exitStatus, JobKind::Uncompress);
}

}  // namespace zuv::cli
