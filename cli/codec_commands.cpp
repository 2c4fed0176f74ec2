#include "cli/codec_commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cli/cli_error.h"
#include "cli/exit_status.h"
#include "cli/file_operands.h"
#include "cli/io.h"
#include "format/code_page.h"
#include "format/container.h"
#include "format/result_codes.h"
#include "zuv/ZUVStringCompress.h"

namespace zuv::cli {
namespace {

enum class Direction { Compress, Uncompress };

struct CodecOptions {
  Direction direction = Direction::Compress;
  bool text = false;
  FileOptions files;
};

OutputNaming NamingFor(const CodecOptions& options) {
  const bool compress = options.direction == Direction::Compress;
  // A byte container is binary; text and a --text container are not.
  return OutputNaming{kContainerSuffixes, compress, compress && !options.text, !compress && !options.text};
}

void RequireUtf8(std::string_view input, const Operand& operand) {
  if (const auto offset = format::FirstInvalidUtf8Byte(input)) {
    throw CliError(kExitInvalidText, operand.SourceName() + ": --text: the input is not valid UTF-8 (byte " +
                                         std::to_string(*offset) + "); leave out --text for binary data");
  }
}

// The well-formed UTF-8 text up to about size bytes, cut before a character's first byte.
std::string_view LeadingCharacters(std::string_view text, std::size_t size) {
  if (size >= text.size()) return text;
  const auto isContinuation = [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; };
  while (size > 0 && isContinuation(text[size])) --size;
  return text.substr(0, size);
}

// How many characters of well-formed UTF-8 text the code page has no byte for: each
// becomes a '?' where the text had none. Converted a piece at a time, so that the text's
// code-page form never needs memory of the text's size.
std::size_t CharactersOutsideCodePage(std::string_view text) {
  constexpr std::size_t kPieceSize = std::size_t{1} << 20;
  const auto questionMarks = [](const auto& range) {
    return static_cast<std::size_t>(std::count(range.begin(), range.end(), '?'));
  };
  std::size_t lost = 0;
  while (!text.empty()) {
    const std::string_view piece = LeadingCharacters(text, kPieceSize);
    lost += questionMarks(format::Utf8ToCodePage(piece)) - questionMarks(piece);
    text.remove_prefix(piece.size());
  }
  return lost;
}

// The control's result: text (UTF-8) or bytes, written from where the control left it.
struct CodecResult {
  std::string text;
  ByteArray bytes;
  std::size_t Size() const { return bytes ? bytes->size() : text.size(); }
  void WriteTo(Output& output) const {
    if (bytes) {
      output.Write(std::span<const std::uint8_t>(*bytes));
    } else {
      output.Write(text);
    }
  }
};

std::int32_t RunText(ZUVStringCompress& control, Direction direction, std::string_view input, CodecResult& result) {
  return direction == Direction::Compress ? control.StringCompress(input, result.text)
                                          : control.StringUncompress(input, result.text);
}

std::int32_t RunBytes(ZUVStringCompress& control, Direction direction, std::span<const std::uint8_t> input,
                      CodecResult& result) {
  return direction == Direction::Compress ? control.ByteCompress(input, result.bytes)
                                          : control.ByteUncompress(input, result.bytes);
}

int RunCodecOn(const std::string& file, const CodecOptions& options) {
  const bool compress = options.direction == Direction::Compress;
  const Operand operand = NameOperand(file, options.files, NamingFor(options));
  if (operand.output.empty()) RequireOpenStandardStream(platform::StandardStream::Output, kExitWriteIncomplete);
  Input input(operand);
  // Refused before OUT is looked at, as ReadAll would refuse it.
  if (input.Size() && *input.Size() > format::kLargestDeclaredLength)
    ThrowTooLarge(operand.SourceName(), *input.Size());
  RequireFreeOutput(operand, options.files.force);
  // Created before the input is read, as the place the result will take.
  Output output(operand, OutputStatuses{compress ? kExitCannotCreateCompressed : kExitCannotCreateRestored,
                                        kExitWriteIncomplete});
  WholeInput data = input.ReadAll();

  if (options.text) RequireUtf8(data.Text(), operand);
  ZUVStringCompress control;
  CodecResult result;
  std::int32_t code;
  try {
    code = options.text ? RunText(control, options.direction, data.Text(), result)
                        : RunBytes(control, options.direction, data.Bytes(), result);
  } catch (const ControlError& error) {
    if (error.Number() == kErrorOverflow) ThrowTooLarge(operand.SourceName(), data.Size());
    throw;
  }
  if (code != 0) {
    ReportError(operand.SourceName() + ": " + ResultMessage(code));
    return static_cast<int>(format::ReportedNumber(code));
  }
  // Counted now and reported once the output is in place; the input is not needed after.
  const std::size_t lost = options.text && compress ? CharactersOutsideCodePage(data.Text()) : 0;
  const std::uint64_t inputSize = data.Size();
  data.Release();
  result.WriteTo(output);
  output.Commit(operand, options.files.force);
  if (compress) {
    ReportDone(options.files, operand, inputSize, result.Size(), 0);
  } else {
    ReportDone(options.files, operand, result.Size(), inputSize, 0);
  }
  if (lost != 0) {
    ReportError(operand.SourceName() + ": " + std::to_string(lost) + (lost == 1 ? " character" : " characters") +
                " outside Windows-1252 stored as \"?\"");
  }
  // A text whose characters did not all fit the code page is kept: the container lacks them.
  if (lost == 0) RemoveSourceAfterSuccess(options.files, operand);
  return kExitSuccess;
}

int RunCodec(const CodecOptions& options) {
  RequireOneOutputChoice(options.files);
  return ForEachFile(options.files, [&options](const std::string& file) { return RunCodecOn(file, options); });
}

void AddCodecCommand(CLI::App& app, int& exitStatus, Direction direction) {
  const bool compress = direction == Direction::Compress;
  auto options = std::make_shared<CodecOptions>();
  options->direction = direction;

  CLI::App* command = app.add_subcommand(compress ? "compress" : "uncompress",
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
