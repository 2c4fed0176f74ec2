#include "cli/file_operands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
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

std::string DerivedOutput(const std::string& source, const FileOptions& options, const OutputNaming& naming) {
  const std::optional<SuffixRule> rule = MatchingSuffix(source, naming, options.suffix);
  const std::size_t stem = rule ? source.size() - std::char_traits<char>::length(rule->suffix) : source.size();
  if (naming.addsSuffix) {
    // A missing FILE is left to its reader, which says so, as gzip does.
    std::error_code error;
    if (rule && !options.force && std::filesystem::exists(std::filesystem::symlink_status(source, error))) {
      throw CliError(kExitSuccess, source + " already has " + source.substr(stem) + " suffix -- unchanged");
    }
    return source + (options.suffix.empty() ? naming.suffixes.front().suffix : options.suffix);
  }
  if (!rule) throw CliError(kExitUsage, source + ": unknown suffix -- ignored");
  return source.substr(0, stem) + rule->replacement;
}

// "" for a suffix -S may name, else what is wrong with it.
std::string CheckSuffix(const std::string& suffix) {
  if (suffix.empty()) return "the suffix must not be empty";
  if (suffix.find('/') != std::string::npos) return "the suffix must not contain \"/\": " + suffix;
  return {};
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
    command.add_option("-o,--output", options.output, "Write the result of the one FILE to OUT (\"-\": standard output)")
        ->option_text("OUT");
    command.add_flag("-f,--force", options.force,
                     "Replace an existing output; write or read compressed data on a terminal");
    command.add_flag("-k,--keep", options.keep, "Keep FILE (always done: FILE is never removed)");
    command.add_option("-S,--suffix", options.suffix, "Use the suffix SUF instead of the command's own")
        ->option_text("SUF")
        ->check(CLI::Validator([](std::string& suffix) { return CheckSuffix(suffix); }, ""));
  }
  command.add_option("FILE", options.files, "Files to read (none or \"-\": standard input)")->type_name("");
}

void RequireOneOutputChoice(const FileOptions& options) {
  if (!options.output.empty() && options.files.size() > 1) {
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
      if (!options.force) RefuseDevices(operand.source);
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

int ForEachFile(const std::vector<std::string>& files, const std::function<int(const std::string& file)>& run) {
  const std::vector<std::string> operands = files.empty() ? std::vector<std::string>{"-"} : files;
  int status = kExitSuccess;
  for (const std::string& file : operands) {
    int fileStatus;
    try {
      fileStatus = run(file);
    } catch (const CliError& error) {
      ReportError(error.what());
      fileStatus = error.ExitStatus();
    }
    if (status == kExitSuccess) status = fileStatus;
  }
  return status;
}

}  // namespace zuv::cli
