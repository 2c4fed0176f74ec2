// zuv compress / zuv uncompress: containers from files or standard input.
#pragma once

namespace CLI {
class App;
}

namespace zuv::cli {

// Adds the two subcommands; the one that runs stores its exit status in exitStatus.
void AddCodecCommands(CLI::App& app, int& exitStatus);

}  // namespace zuv::cli
