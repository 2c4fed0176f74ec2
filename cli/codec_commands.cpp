#include "codec_commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "cli_error.h"
#include "code_page.h"
#include "container.h"
#include "exit_status.h"
#include "file_operands.h"
#include "io.h"
#include "result_codes.h"
#include "zuv/ZUVStringCompress.h"

namespace zuv::cli {
namespace {

enum class Direction { Compress, Uncompress };

constexpr const char* kContainerSuffix = ".zuv";
constexpr OutputStatuses kCodecOutputStatuses{kExitCannotWrite, kExitCannotWrite};

struct CodecOptions {
  Direction direction = Direction::Compress;
  bool text = false;
  FileOptions files;
};

OutputNaming NamingFor(const CodecOptions& options) {
  const bool compress = options.direction == Direction::Compress;
  // A byte container is binary; text and a --text container are not.
  return OutputNaming{kContainerSuffix, compress, compress && !options.text, !compress && !options.text};
}

std::span<const std::uint8_t> BytesOf(const std::string& data) {
  return std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

void RequireUtf8(const std::string& input, const Operand& operand) {
  if (const auto offset = format::FirstInvalidUtf8Byte(input)) {
    throw CliError(kExitInvalidText, operand.SourceName() + ": --text: the input is not valid UTF-8 (byte " +
                                         std::to_string(*offset) + "); leave out --text for binary data");
  }
}

[[noreturn]] void ThrowTooLarge(const Operand& operand, std::uint64_t size) {
  throw CliError(kExitInputTooLarge, operand.SourceName() + ": too large for a container: " + std::to_string(size) +
                                         " bytes; a container holds at most " +
                                         std::to_string(format::kLargestDeclaredLength));
}

// How many characters of UTF-8 text the code page has no byte for: each becomes a '?'
// where the text had none.
std::size_t CharactersOutsideCodePage(const std::string& text) {
  const std::vector<std::uint8_t> bytes = format::Utf8ToCodePage(text);
  const auto questionMarks = [](const auto& range) {
    return static_cast<std::size_t>(std::count(range.begin(), range.end(), '?'));
  };
  return questionMarks(bytes) - questionMarks(text);
}

std::int32_t RunText(ZUVStringCompress& control, Direction direction, const std::string& input, std::string& output) {
  return direction == Direction::Compress ? control.StringCompress(input, output)
                                          : control.StringUncompress(input, output);
}

std::int32_t RunBytes(ZUVStringCompress& control, Direction direction, const std::string& input, std::string& output) {
  ByteArray result;
  const std::int32_t code = direction == Direction::Compress ? control.ByteCompress(BytesOf(input), result)
                                                             : control.ByteUncompress(BytesOf(input), result);
  if (code == 0 && result) output.assign(result->begin(), result->end());
  return code;
}

int RunCodecOn(const std::string& file, const CodecOptions& options) {
  const bool compress = options.direction == Direction::Compress;
  const Operand operand = NameOperand(file, options.files, NamingFor(options));
  Input input(operand);
  // Refused before reading: the control would refuse it after the whole file was read.
  if (compress && input.Size() && *input.Size() > format::kLargestDeclaredLength) ThrowTooLarge(operand, *input.Size());
  RequireFreeOutput(operand, options.files.force);
  // Created before the input is read, as the place the result will take.
  Output output(operand, kCodecOutputStatuses);
  const std::string data = input.ReadAll();

  if (options.text) RequireUtf8(data, operand);
  ZUVStringCompress control;
  std::string result;
  std::int32_t code;
  try {
    code = options.text ? RunText(control, options.direction, data, result)
                        : RunBytes(control, options.direction, data, result);
  } catch (const ControlError& error) {
    if (error.Number() == kErrorOverflow) ThrowTooLarge(operand, data.size());
    throw;
  }
  if (code != 0) {
    ReportError(operand.SourceName() + ": " + ResultMessage(code));
    return static_cast<int>(format::ReportedNumber(code));
  }
  output.Write(result);
  output.Commit(operand);
  if (options.text && compress) {
    if (const std::size_t lost = CharactersOutsideCodePage(data)) {
      ReportError(operand.SourceName() + ": " + std::to_string(lost) +
                  (lost == 1 ? " character" : " characters") + " outside Windows-1252 stored as \"?\"");
    }
  }
  return kExitSuccess;
}

int RunCodec(const CodecOptions& options) {
  RequireOneOutputChoice(options.files);
  return ForEachFile(options.files.files, [&options](const std::string& file) { return RunCodecOn(file, options); });
}

void AddCodecCommand(CLI::App& app, int& exitStatus, Direction direction) {
  const bool compress = direction == Direction::Compress;
  auto options = std::make_shared<CodecOptions>();
  options->direction = direction;

  CLI::App* command = app.add_subcommand(
      compress ? "compress" : "uncompress",
      compress ? "Compress each FILE into the ZUV container FILE.zuv"
               : "Restore the data of each ZUV container FILE.zuv into FILE");
  command->add_flag("--text", options->text,
                    compress ? "Read UTF-8 text and write the container as UTF-8 text"
                             : "Read a container written with --text and write the UTF-8 text");
  AddFileOptions(*command, options->files, true);
  command->footer(compress ? "Example:\n  zuv compress notes.txt                  writes notes.txt.zuv\n"
                             "  echo hello | zuv compress --text        text container on standard output"
                           : "Example:\n  zuv uncompress notes.txt.zuv            writes notes.txt\n"
                             "  zuv uncompress --text < message.zuv     text on standard output");
  command->callback([options, &exitStatus] { exitStatus = RunCodec(*options); });
}

}  // namespace

void AddCodecCommands(CLI::App& app, int& exitStatus) {
  AddCodecCommand(app, exitStatus, Direction::Compress);
  AddCodecCommand(app, exitStatus, Direction::Uncompress);
}

}  // namespace zuv::cli
