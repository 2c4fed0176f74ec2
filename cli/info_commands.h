// zuv cpuinfo / zuv about / zuv help, and the text of zuv --version.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace zuv::cli {

// Adds the three subcommands; the one that runs stores its exit status in exitStatus.
void AddInfoCommands(CLI::App& app, int& exitStatus);

// "zuv (ZUVStringCompress) 1.3.0": the full version of the control library zuv runs on.
std::string VersionText();

}  // namespace zuv::cli
