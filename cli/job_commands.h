// zuv gzip / zuv gunzip: gzip file jobs run by the compression engine.
#pragma once

namespace CLI {
class App;
}

namespace zuv::cli {

// Adds the two subcommands; the one that runs stores its exit status in exitStatus.
void AddJobCommands(CLI::App& app, int& exitStatus);

}  // namespace zuv::cli
