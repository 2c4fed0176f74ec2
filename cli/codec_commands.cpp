#include "codec_commands.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli_error.h"
#include "exit_status.h"
#include "io.h"
#include "code_page.h"
#include "result_codes.h"
#include "zuv/ZUVStringCompress.h"

namespace zuv::cli {
namespace {

enum class Direction { Compress, Uncompress };

struct CodecOptions {
  Direction direction = Direction::Compress;
  bool text = false;
  std::string input;   // empty or "-": standard input
  std::string output;  // empty or "-": standard output
};

void RequireUtf8(const std::string& input) {
  if (const auto offset = format::FirstInvalidUtf8Byte(input)) {
    throw CliError(kExitInvalidText, "--text: the input is not valid UTF-8 (byte " + std::to_string(*offset) +
                                         "); leave out --text for binary data");
  }
}

std::int32_t RunText(ZUVStringCompress& control, const CodecOptions& options, const std::string& input,
                     std::string& output) {
  RequireUtf8(input);
  return options.direction == Direction::Compress ? control.StringCompress(input, output)
                                                  : control.StringUncompress(input, output);
}

std::int32_t RunBytes(ZUVStringCompress& control, const CodecOptions& options, const std::string& input,
                      std::string& output) {
  const ByteArray source(std::in_place, input.begin(), input.end());
  ByteArray result;
  const std::int32_t code = options.direction == Direction::Compress ? control.ByteCompress(source, result)
                                                                     : control.ByteUncompress(source, result);
  if (code == 0 && result) output.assign(result->begin(), result->end());
  return code;
}

int RunCodec(const CodecOptions& options) {
  const std::string input = ReadInput(options.input);
  ZUVStringCompress control;
  std::string output;
  const std::int32_t code =
      options.text ? RunText(control, options, input, output) : RunBytes(control, options, input, output);
  if (code != 0) {
    ReportError(ResultMessage(code));
    return static_cast<int>(format::ReportedNumber(code));
  }
  WriteOutput(options.output, output);
  return kExitSuccess;
}

void AddCodecCommand(CLI::App& app, int& exitStatus, Direction direction) {
  const bool compress = direction == Direction::Compress;
  auto options = std::make_shared<CodecOptions>();
  options->direction = direction;

  CLI::App* command = app.add_subcommand(
      compress ? "compress" : "uncompress",
      compress ? "Compress INPUT into a ZUV container" : "Restore the data of the ZUV container in INPUT");
  command->add_flag("--text", options->text,
                    compress ? "Read UTF-8 text and write the container as UTF-8 text"
                             : "Read a container written with --text and write the UTF-8 text");
  command->add_option("-o,--output", options->output, "Where the result goes (default: standard output)")
      ->option_text("OUT");
  command->add_option("INPUT", options->input, "File to read (default or \"-\": standard input)")->type_name("");
  command->footer(compress ? "Example:\n  zuv compress -o notes.zuv notes.txt\n  echo hello | zuv compress --text"
                           : "Example:\n  zuv uncompress -o notes.txt notes.zuv\n  zuv uncompress --text < message.zuv");
  command->callback([options, &exitStatus] { exitStatus = RunCodec(*options); });
}

}  // namespace

void AddCodecCommands(CLI::App& app, int& exitStatus) {
  AddCodecCommand(app, exitStatus, Direction::Compress);
  AddCodecCommand(app, exitStatus, Direction::Uncompress);
}

}  // namespace zuv::cli
