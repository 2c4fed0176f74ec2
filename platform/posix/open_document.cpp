#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/modal_form.h"

namespace platform {
namespace {

constexpr char kOpener[] = "xdg-open";  // the desktop's "open with the right program"

bool IsExecutableFile(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program's path as the shell would find it on PATH; empty when it is not there.
// Looked up before forking, so the child needs no more than exec.
std::string FindOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + program;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

// The launched program gets no file of this process but standard output and error, and
// reads nothing from its standard input: a pipe this process holds must not stay open for
// as long as a browser runs.
void LeaveFilesBehind() {
  if (close_range(3, ~0U, 0) != 0)
    for (int fd = 3; fd < 1024; ++fd) close(fd);
  const int nothing = open("/dev/null", O_RDONLY);
  if (nothing > STDIN_FILENO) {
    dup2(nothing, STDIN_FILENO);
    close(nothing);
  }
}

// It starts with default signal handling and an empty signal mask, in a session of its
// own, like any program the desktop starts.
void ResetProcessState() {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    struct sigaction action {};
    if (sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) signal(signal_number, SIG_DFL);
  }
  setsid();
}

// Runs in the grandchild; only async-signal-safe calls, since the parent may have threads.
[[noreturn]] void Exec(const char* program, char* const arguments[], const char* folder) {
  LeaveFilesBehind();
  ResetProcessState();
  if (*folder && chdir(folder) != 0) _exit(127);
  execv(program, arguments);
  _exit(127);
}

void WaitFor(pid_t child) {
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

// The program is started by a short-lived child that exits at once, so the program
// belongs to no one here and leaves no zombie behind; no shell sees the target.
void OpenWithSystemProgram(const std::string& target, const std::string& folder) {
  const std::string program = FindOnPath(kOpener);
  if (program.empty()) return;
  std::string name = kOpener;
  std::string argument = target;
  char* const arguments[] = {name.data(), argument.data(), nullptr};

  const pid_t child = fork();
  if (child == 0) {
    if (fork() == 0) Exec(program.c_str(), arguments, folder.c_str());
    _exit(0);
  }
  if (child > 0) WaitFor(child);
}

}  // namespace platform
