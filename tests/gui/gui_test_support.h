// Helpers shared by the window tests: environment variables set for one test, shell
// commands, a stand-in for xdg-open that records how it was started; waiting and folders
// as every suite does them (tests/support).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/wait_for.h"

namespace zuv::test {

using zuv::testing::kWaitLimit;
using zuv::testing::WaitFor;

using zuv::testing::CaseName;

using zuv::testing::ScopedVariable;
using zuv::testing::TemporaryFolder;

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs a shell command; its standard output, and whether it exited with 0.
struct CommandResult {
  bool succeeded;
  std::string output;
};
inline CommandResult RunCommand(const std::string& command) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {false, {}};
  std::string output;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  return {pclose(pipe) == 0, output};
}

inline bool HaveTool(const std::string& tool) {
  return RunCommand("command -v " + tool + " >/dev/null 2>&1").succeeded;
}

// An executable "xdg-open" in a folder of its own. Each run leaves a file opened.<pid> in
// that folder: its working folder, what its standard input is, whether it has the file
// descriptor named by ZUV_WATCHED_FD open, its number of arguments, then each argument, a
// line each.
class FakeOpener {
 public:
  FakeOpener() {
    const std::string script = Folder() + "/xdg-open";
    std::ofstream(script)
        << "#!/bin/sh\n"
           "record=\"$(dirname \"$0\")/opened.$$\"\n"
           "{ pwd -P\n"
           "  readlink /proc/$$/fd/0\n"
           "  if [ -n \"$ZUV_WATCHED_FD\" ] && [ -e /proc/$$/fd/$ZUV_WATCHED_FD ]; then echo inherited; "
           "else echo -; fi\n"
           "  echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >\"$record.part\"\n"
           "mv \"$record.part\" \"$record\"\n";
    chmod(script.c_str(), 0755);
  }
  std::string Folder() const { return folder_.Path().string(); }
  // PATH with this folder first.
  std::string SearchPath() const {
    const char* path = std::getenv("PATH");
    return Folder() + ":" + (path ? path : "/usr/bin:/bin");
  }

  struct Run {
    std::string folder;
    std::string standardInput;
    bool watchedFdOpen = false;
    int argumentCount = -1;  // as the program saw it
    std::vector<std::string> arguments;
  };
  // The runs recorded so far.
  std::vector<Run> Runs() const {
    std::vector<Run> runs;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("opened.", 0) != 0 || name.find(".part") != std::string::npos) continue;
      std::istringstream lines(ReadWholeFile(entry.path().string()));
      Run run;
      std::string watched, count;
      std::getline(lines, run.folder);
      std::getline(lines, run.standardInput);
      std::getline(lines, watched);
      run.watchedFdOpen = watched == "inherited";
      std::getline(lines, count);
      run.argumentCount = std::atoi(count.c_str());
      for (std::string argument; std::getline(lines, argument);) run.arguments.push_back(argument);
      runs.push_back(run);
    }
    return runs;
  }
  // Waits until count runs have been recorded.
  std::vector<Run> WaitForRuns(std::size_t count) const {
    WaitFor([&] { return Runs().size() >= count; });
    return Runs();
  }

 private:
  TemporaryFolder folder_{"zuv-gui-test-"};
};

}  // namespace zuv::test
