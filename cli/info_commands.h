// zuv cpuinfo / zuv about / zuv help, and the text of zuv --version.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace zuv::cli {

// Adds the three subcommands; the one that runs stores its exit status in exitStatus.
void AddInfoCommands(CLI::App& app, int& exitStatus);

// The control's title, such as "ZUVStringCompress 1.3".
std::string VersionText();

}  // namespace zuv::cli
