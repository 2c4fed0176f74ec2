#include "info_commands.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "exit_status.h"
#include "zuv/ZUVStringCompress.h"
#include "zuv/engine_session.h"

namespace zuv::cli {
namespace {

// The speed text may end in a blank and a line feed; the line is printed without them.
std::string WithoutTrailingBlanks(std::string text) {
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

int PrintProcessorInformation() {
  EngineSession engine;
  std::printf("Speed:  %s\n", WithoutTrailingBlanks(engine.Text("cpuspeed")).c_str());
  std::printf("Vendor: %s\n", WithoutTrailingBlanks(engine.Text("getcpuname")).c_str());
  std::printf("Brand:  %s\n", WithoutTrailingBlanks(engine.Text("getbrandstring")).c_str());
  return kExitSuccess;
}

int ShowAbout() {
  ZUVStringCompress control;
  control.About();
  return kExitSuccess;
}

}  // namespace

void AddInfoCommands(CLI::App& app, int& exitStatus) {
  CLI::App* cpuinfo = app.add_subcommand("cpuinfo", "Print the processor's speed, vendor and brand");
  cpuinfo->footer("Example:\n  zuv cpuinfo");
  cpuinfo->callback([&exitStatus] { exitStatus = PrintProcessorInformation(); });

  CLI::App* about = app.add_subcommand("about", "Show the About box (its texts on standard error without a display)");
  about->footer("Example:\n  zuv about");
  about->callback([&exitStatus] { exitStatus = ShowAbout(); });
}

std::string VersionText() { return ZUVStringCompress().ControlName(); }

}  // namespace zuv::cli
