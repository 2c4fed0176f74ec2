// zuv test / zuv list: ZUV containers and gzip files checked and described, with nothing
// written.
#pragma once

namespace CLI {
class App;
}

namespace zuv::cli {

// Adds the two subcommands; the one that runs stores its exit status in exitStatus.
void AddCheckCommands(CLI::App& app, int& exitStatus);

}  // namespace zuv::cli
