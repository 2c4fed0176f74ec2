/*
 * Registers three subcommands whose callbacks run while the command line is parsed and leave their
 * result in the caller's exitStatus. The processor facts come from an engine session, the About
 * box from the control, and the help from the CLI::App tree itself, so help covers commands that
 * were registered elsewhere too. Failures leave as exceptions, and exitStatus is then not set.
 */
#include "cli/info_commands.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/cli_error.h"
#include "cli/exit_status.h"
#include "cli/file_operands.h"
#include "cli/io.h"
#include "zuv/ZUVStringCompress.h"
#include "zuv/engine_commands.h"
#include "zuv/engine_session.h"
#include "zuv/zuv.h"

namespace zuv::cli {
namespace {

// The speed text may end in a blank and a line feed; the line is printed without them.
std::string WithoutTrailingBlanks(std::string text) {
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  // Text of blanks alone, or none, has no last character to keep: the erase then starts at 0 and
  // empties it.
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

int PrintProcessorInformation() {
  // Checked before the engine session is made, so a closed standard output fails without starting
  // one.
  RequireOpenStandardStream(platform::StandardStream::Output, kExitWriteIncomplete);
  EngineSession engine;
  std::printf("Speed:  %s\n", WithoutTrailingBlanks(engine.Text(engine_command::kProcessorSpeed)).c_str());
  std::printf("Vendor: %s\n", WithoutTrailingBlanks(engine.Text(engine_command::kProcessorVendor)).c_str());
  std::printf("Brand:  %s\n", WithoutTrailingBlanks(engine.Text(engine_command::kProcessorBrand)).c_str());
  // printf only fills a buffer; flushing here turns a failed write into an error before success is
  // returned.
  FlushStandardOutput();
  return kExitSuccess;
}

int ShowAbout() {
  ZUVStringCompress control;
  control.About();
  return kExitSuccess;
}

int ShowHelp(const CLI::App& app, const std::string& topic) {
  if (topic.empty()) {
    // Not app.help(): while a subcommand runs, that would describe the subcommand.
    std::fputs(app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal).c_str(), stdout);
    return kExitSuccess;
  }
  // The empty filter makes CLI11 return every subcommand, where the call without arguments gives
  // only those parsed, here help itself.
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->get_name() == topic) {
      std::fputs(command->help(app.get_name()).c_str(), stdout);
      return kExitSuccess;
    }
  }
  throw CliError(kExitUsage, "no command is called " + topic + "; see zuv help");
}

}  // namespace

void AddInfoCommands(CLI::App& app, int& exitStatus) {
  CLI::App* cpuinfo = app.add_subcommand("cpuinfo", "Print the processor's speed, vendor and brand");
  cpuinfo->footer("Example:\n  zuv cpuinfo");
  cpuinfo->callback([&exitStatus] { exitStatus = PrintProcessorInformation(); });

  CLI::App* about = app.add_subcommand("about", "Show the About box (its texts on standard error without a display)");
  about->footer("Example:\n  zuv about");
  about->callback([&exitStatus] { exitStatus = ShowAbout(); });

  // Shared because the option writes into the string and the callback reads it after this function
  // has returned; the callback's copy keeps it alive. It stays empty when no COMMAND is given,
  // which selects the general help.
  auto topic = std::make_shared<std::string>();
  CLI::App* help = app.add_subcommand("help", "Show how to use zuv, or one of its commands");
  help->add_option("COMMAND", *topic, "The command to explain")->type_name("");
  help->footer("Example:\n  zuv help gzip");
  help->callback([&app, topic, &exitStatus] { exitStatus = ShowHelp(app, *topic); });
}

std::string VersionText() { return std::string("zuv (ZUVStringCompress) ") + zuv_version(); }

}  // namespace zuv::cli
