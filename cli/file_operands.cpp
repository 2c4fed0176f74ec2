#include "cli/file_operands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "cli/cli_error.h"
#include "cli/exit_status.h"
#include "platform/file_identity.h"
#include "platform/tool/terminal.h"

namespace zuv::cli {
namespace {

bool IsStandardStream(const std::string& file) { return file.empty() || file == "-"; }

char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether text is longer than end and ends with it, whatever the case of their letters.
bool EndsWithSuffix(const std::string& text, const std::string& end) {
  if (text.size() <= end.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, char b) { return LowerCase(a) == LowerCase(b); });
}

// The rule for the ending of source: -S SUF (removed without replacement) before the
// command's own.
std::optional<SuffixRule> MatchingSuffix(const std::string& source, const OutputNaming& naming,
                                         const std::string& customSuffix) {
  if (!customSuffix.empty() && EndsWithSuffix(source, customSuffix)) return SuffixRule{customSuffix.c_str(), ""};
  for (const SuffixRule& rule : naming.suffixes) {
    if (EndsWithSuffix(source, rule.suffix)) return rule;
  }
  return std::nullopt;
}

// A device or a socket (also through a symbolic link) is no file to compress into a file of
// its name. An ordinary file, a folder (its reader says why it fails), a named pipe and a
// missing file (its reader names the reason) pass.
void RefuseDevices(const std::string& source) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(source, error);
  if (fs::is_character_file(status) || fs::is_block_file(status) || fs::is_socket(status)) {
    throw CliError(kExitUsage, source + " is not a directory or a regular file - ignored");
  }
}

// A symbolic link as FILE is not followed to a file whose output would be named after the
// link (as gzip, which opens FILE without following a link); -f, -c and -o read it.
void RefuseLinks(const std::string& source) {
  std::error_code error;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(source, error))) {
    throw CliError(kExitCannotRead,
                   source + ": " + std::make_error_code(std::errc::too_many_symbolic_link_levels).message());
  }
}

std::string DerivedOutput(const std::string& source, const FileOptions& options, const OutputNaming& naming) {
  const std::optional<SuffixRule> rule = MatchingSuffix(source, naming, options.suffix);
  const std::size_t stem = rule ? source.size() - std::char_traits<char>::length(rule->suffix) : source.size();
  if (naming.addsSuffix) {
    // A missing FILE is left to its reader, which says so, as gzip does.
    std::error_code error;
    if (rule && !options.force && std::filesystem::exists(std::filesystem::symlink_status(source, error))) {
      throw SkippedFile(kExitSuccess, source + " already has " + source.substr(stem) + " suffix -- unchanged", true);
    }
    return source + (options.suffix.empty() ? naming.suffixes.front().suffix : options.suffix);
  }
  if (!rule) throw SkippedFile(kExitUsage, source + ": unknown suffix -- ignored", false);
  return source.substr(0, stem) + rule->replacement;
}

// "" for a suffix -S may name, else what is wrong with it.
std::string CheckSuffix(const std::string& suffix) {
  if (suffix.empty()) return "the suffix must not be empty";
  if (suffix.find('/') != std::string::npos) return "the suffix must not contain \"/\": " + suffix;
  return {};
}

// Every file below folder that is not itself a folder, in the order of their paths; a
// link to a folder is not followed. The walk stops at a folder that cannot be read, and
// answers its error (what was found before it is kept).
std::error_code ListFolderFiles(const std::string& folder, std::vector<std::string>& found) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code kind;
    if (!entry->is_directory(kind) || entry->is_symlink(kind)) found.push_back(entry->path().string());
  }
  std::sort(found.begin(), found.end());
  return error;
}

}  // namespace

void RefuseTerminals(const Operand& operand, bool force, const OutputNaming& naming) {
  if (force) return;
  if (naming.binaryOutput && operand.output.empty() && platform::IsTerminal(platform::StandardStream::Output)) {
    throw CliError(kExitUsage, "compressed data not written to a terminal; use -f to force it, or -o OUT");
  }
  if (naming.binaryInput && operand.source.empty() && platform::IsTerminal(platform::StandardStream::Input)) {
    throw CliError(kExitUsage, "compressed data not read from a terminal; use -f to force it");
  }
}

void RequireOpenStandardStream(platform::StandardStream stream, int status) {
  if (!platform::WasClosedAtStart(stream)) return;
  const char* name = stream == platform::StandardStream::Input    ? kStandardInputName
                     : stream == platform::StandardStream::Output ? kStandardOutputName
                                                                  : "stderr";
  const std::error_code closed = std::make_error_code(std::errc::bad_file_descriptor);
  throw CliError(status, std::string(name) + ": " + closed.message());
}

void AddFileOptions(CLI::App& command, FileOptions& options, bool outputs) {
  if (outputs) {
    command.add_flag("-c,--stdout", options.toStandardOutput, "Write the results to standard output");
    command
        .add_option("-o,--output", options.output, "Write the result of the one FILE to OUT (\"-\": standard output)")
        ->option_text("OUT");
    command.add_flag("-f,--force", options.force,
                     "Replace an existing output; write or read compressed data on a terminal");
    CLI::Option* keep =
        command.add_flag("-k,--keep", options.keep, "Keep FILE (the default: FILE is kept unless --rm)");
    command.add_flag("--rm", options.removeSource, "Remove FILE once its output is complete and in place")
        ->excludes(keep);
    command.add_option("-S,--suffix", options.suffix, "Use the suffix SUF instead of the command's own")
        ->option_text("SUF")
        ->check(CLI::Validator([](std::string& suffix) { return CheckSuffix(suffix); }, ""));
  }
  command.add_flag("-r,--recursive", options.recursive, "Take each file in a folder FILE and in its folders");
  command.add_flag("-q,--quiet", options.quiet, "Write no warnings and no progress bar");
  command.add_flag("-v,--verbose", options.verbose, "Write a line for each FILE done");
  command.add_option("FILE", options.files, "Files to read (none or \"-\": standard input)")->type_name("");
}

void RequireOneOutputChoice(const FileOptions& options) {
  if (!options.output.empty() && (options.files.size() > 1 || options.recursive)) {
    throw CliError(kExitUsage, "-o OUT takes a single FILE; leave it out to name each output after its FILE");
  }
  if (!options.output.empty() && options.toStandardOutput && options.output != "-") {
    throw CliError(kExitUsage, "-c and -o OUT both say where the output goes; give one of them");
  }
}

Operand NameOperand(const std::string& file, const FileOptions& options, const OutputNaming& naming) {
  Operand operand;
  if (!IsStandardStream(file)) operand.source = file;
  if (!options.toStandardOutput && options.output != "-") {
    if (!options.output.empty()) {
      operand.output = options.output;
    } else if (!operand.source.empty()) {
      if (!options.force) {
        // A link to a device is refused as the device is.
        RefuseDevices(operand.source);
        RefuseLinks(operand.source);
      }
      operand.output = DerivedOutput(operand.source, options, naming);
    }
  }
  RefuseTerminals(operand, options.force, naming);
  return operand;
}

void RequireFreeOutput(const Operand& operand, bool force) {
  if (operand.output.empty()) return;
  if (!operand.source.empty() && platform::IsSameFile(operand.source.c_str(), operand.output.c_str())) {
    throw CliError(kExitUsage, operand.source + " and " + operand.output + " are the same file");
  }
  namespace fs = std::filesystem;
  std::error_code error;
  // Only an ordinary file is replaced, also with -f: not a device (renamed over, /dev/null
  // would become a file), a pipe or a folder. A link is replaced itself, but not one that
  // leads to those either: -o /dev/stdout means the stream, not a new file in /dev.
  const fs::file_status target = fs::status(operand.output, error);
  if (fs::exists(target) && !fs::is_regular_file(target)) {
    throw CliError(kExitOutputExists, operand.output + " is not a regular file; not overwritten");
  }
  // A symbolic link counts as there, even when what it points to is missing.
  if (!force && fs::exists(fs::symlink_status(operand.output, error))) {
    throw OutputExistsError(operand.output);
  }
}

CliError OutputExistsError(const std::string& output) {
  return CliError(kExitOutputExists, output + " already exists; not overwritten");
}

void ReportDone(const FileOptions& options, const Operand& operand, std::uint64_t original, std::uint64_t compressed,
                std::uint64_t framing) {
  if (!options.verbose) return;
  const double saved = static_cast<double>(original) - (static_cast<double>(compressed) - static_cast<double>(framing));
  const double ratio = original == 0 ? 0.0 : 100.0 * saved / static_cast<double>(original);
  const std::string created = operand.output.empty() ? "" : " -- created " + operand.output;
  std::fprintf(stderr, "%s:\t%5.1f%%%s\n", operand.SourceName().c_str(), ratio, created.c_str());
}

void RemoveSourceAfterSuccess(const FileOptions& options, const Operand& operand) {
  if (!options.removeSource || operand.source.empty() || operand.output.empty()) return;
  std::error_code error;
  if (!std::filesystem::remove(operand.source, error) && error) {
    throw CliError(kExitCannotRead, operand.source + ": cannot be removed: " + error.message());
  }
}

void ReportWarning(const FileOptions& options, const std::string& message) {
  if (!options.quiet) ReportError(message);
}

int ForEachFile(const FileOptions& options, const std::function<int(const std::string& file)>& run) {
  int status = kExitSuccess;
  const auto record = [&status](int fileStatus) {
    if (status == kExitSuccess) status = fileStatus;
  };
  const auto runOne = [&](const std::string& file, bool inFolder) {
    try {
      record(run(file));
    } catch (const SkippedFile& error) {
      if (inFolder) {
        if (options.verbose && error.ToldWhenVerbose()) ReportError(error.what());
        return;
      }
      ReportWarning(options, error.what());
      record(error.ExitStatus());
    } catch (const CliError& error) {
      ReportError(error.what());
      record(error.ExitStatus());
    }
  };
  const std::vector<std::string> operands = options.files.empty() ? std::vector<std::string>{"-"} : options.files;
  for (const std::string& file : operands) {
    std::error_code error;
    if (!options.recursive || !std::filesystem::is_directory(std::filesystem::symlink_status(file, error))) {
      runOne(file, false);
      continue;
    }
    std::vector<std::string> found;
    if (const std::error_code listing = ListFolderFiles(file, found)) {
      ReportError(file + ": " + listing.message());
      record(kExitCannotRead);
    }
    for (const std::string& each : found) runOne(each, true);
  }
  return status;
}

}  // namespace zuv::cli
