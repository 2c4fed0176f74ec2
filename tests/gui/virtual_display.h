// Started programs and a virtual X display of a test's own: a pipe, reading lines with a
// time limit, a process killed when its object goes, and Xvfb on a free display number.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/gui/gui_test_support.h"
#include "tests/support/pipe.h"

extern char** environ;

namespace zuv::test {

using zuv::testing::Pipe;

// The next line from fd, waiting at most the wait limit (poll's unit: milliseconds).
inline std::optional<std::string> ReadLine(int fd, std::string& buffer, int waitMilliseconds) {
  for (;;) {
    const std::size_t end = buffer.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer.substr(0, end);
      buffer.erase(0, end + 1);
      return line;
    }
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, waitMilliseconds) <= 0) return std::nullopt;
    char chunk[256];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) return std::nullopt;
    buffer.append(chunk, static_cast<std::size_t>(got));
  }
}

inline constexpr int kLineWaitMilliseconds = static_cast<int>(kWaitLimit.count() * 1000);

// A started program, killed if it is still running when the object goes.
class Process {
 public:
  // Starts arguments[0] with extra environment entries ("NAME=value") replacing or adding
  // to this process's; its standard output comes to a pipe, its standard error goes to
  // discardErrors ? /dev/null : this process's.
  Process(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
          bool discardErrors = false) {
    std::vector<std::string> environment = extraEnvironment;
    for (char** entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      const std::string name = text.substr(0, text.find('=') + 1);
      bool replaced = false;
      for (const std::string& extra : extraEnvironment) replaced = replaced || extra.rfind(name, 0) == 0;
      if (!replaced) environment.push_back(text);
    }
    std::vector<char*> argv, envp;
    std::vector<std::string> argumentCopies = arguments;
    for (std::string& a : argumentCopies) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output_.Write(), STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output_.Read());
    posix_spawn_file_actions_addclose(&actions, output_.Write());
    if (discardErrors) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    output_.CloseWrite();
  }
  ~Process() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Id() const { return pid_; }
  std::optional<std::string> NextLine(int waitMilliseconds = kLineWaitMilliseconds) {
    return ReadLine(output_.Read(), buffered_, waitMilliseconds);
  }
  // Its exit status once it has ended by itself, or nothing within the wait limit.
  std::optional<int> ExitStatus() {
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
    if (!ended) return std::nullopt;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 protected:
  Pipe output_;

 private:
  pid_t pid_ = -1;
  std::string buffered_;
};

// Xvfb on a display number it picks itself (and writes to the pipe once it accepts clients).
// -noreset: by default the server resets when its last client leaves, and drops a client
// that connects during the reset (XOpenDisplay fails); tests connect and leave all the time.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(int width = 1024, int height = 768) {
    Pipe ready;
    fcntl(ready.Read(), F_SETFD, FD_CLOEXEC);
    const std::vector<std::string> arguments = {
        "/usr/bin/Xvfb", "-displayfd", std::to_string(ready.Write()),
        "-screen",       "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
        "-nolisten",     "tcp",        "-noreset"};
    server_ = std::make_unique<Process>(arguments, std::vector<std::string>{}, true);
    ready.CloseWrite();
    std::string buffer;
    if (const auto number = ReadLine(ready.Read(), buffer, kLineWaitMilliseconds)) name_ = ":" + *number;
  }
  bool Ready() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }
  std::string Environment() const { return "DISPLAY=" + name_; }
  // A shell command line that runs command on this display.
  std::string On(const std::string& command) const { return "DISPLAY=" + name_ + " " + command; }

 private:
  std::unique_ptr<Process> server_;
  std::string name_;
};

}  // namespace zuv::test
