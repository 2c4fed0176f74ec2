// zuv: the command-line face of ZUVStringCompress.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/check_commands.h"
#include "cli/cli_error.h"
#include "cli/codec_commands.h"
#include "cli/exit_status.h"
#include "cli/gzip_flags.h"
#include "cli/help_text.h"
#include "cli/info_commands.h"
#include "cli/job_commands.h"
#include "platform/tool/file_replacement.h"
#include "platform/tool/terminal.h"
#include "zuv/ZUVStringCompress.h"

namespace {

// A command-line program reports on standard error instead of opening message boxes.
void ReportMessageBoxes() {
  zuv::SetMessageBoxHandler([](const std::string&, const std::string& text) { zuv::cli::ReportError(text); });
}

int ReportControlError(const zuv::ControlError& error) {
  const std::string what = error.Number() == zuv::kErrorEngineUnavailable
                               ? "the compression engine could not be prepared"
                               : "the control failed";
  zuv::cli::ReportError(what + " (error " + std::to_string(error.Number()) + "): " + error.Description());
  // 5001's description is a fixed text; the reason says what the user can act on.
  if (!error.Reason().empty()) zuv::cli::ReportError(error.Reason());
  return zuv::cli::kExitControlError;
}

// Every message starts with "zuv: ", a command line's mistakes too.
std::string UsageErrorMessage(const CLI::App*, const CLI::Error& error) {
  return "zuv: " + std::string(error.what()) + " (see zuv --help)\n";
}

// -V and --version, at the top and after each command ("zuv gzip --version").
void AddVersionFlags(CLI::App& app) {
  constexpr const char* kVersionFlags = "-V,--version";
  constexpr const char* kVersionHelp = "Print the version and exit";
  app.set_version_flag(kVersionFlags, zuv::cli::VersionText, kVersionHelp);
  for (CLI::App* command : app.get_subcommands({}))
    command->set_version_flag(kVersionFlags, zuv::cli::VersionText, kVersionHelp);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zuv::cli;
  // Before anything is opened: a closed standard stream's number must not go to a file.
  platform::ReserveClosedStandardStreams();
  ReportMessageBoxes();
  // Ctrl-C and SIGTERM remove an output that is not finished, then end zuv by the signal.
  platform::RemoveReplacementsOnTermination();

  CLI::App app("Compresses data into ZUV containers and files into gzip files.", "zuv");
  app.failure_message(UsageErrorMessage);
  app.require_subcommand(1);
  app.footer(GeneralHelpFooter());

  int exitStatus = kExitSuccess;
  AddCodecCommands(app, exitStatus);
  AddJobCommands(app, exitStatus);
  AddCheckCommands(app, exitStatus);
  AddInfoCommands(app, exitStatus);
  AddVersionFlags(app);

  // "zuv -d F.gz" is "zuv gunzip F.gz"; CLI11 reads the arguments as C strings.
  const std::vector<std::string> arguments = WithCommandForGzipFlags(std::vector<std::string>(argv, argv + argc));
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());

  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& error) {
    // Help and version end with 0; every other parse failure is a usage error.
    return app.exit(error) == 0 ? kExitSuccess : kExitUsage;
  } catch (const CliError& error) {
    ReportError(error.what());
    return error.ExitStatus();
  } catch (const zuv::ControlError& error) {
    return ReportControlError(error);
  } catch (const std::exception& error) {
    ReportError(std::string("unexpected failure: ") + error.what());
    return kExitUnexpected;
  }
  return exitStatus;
}
