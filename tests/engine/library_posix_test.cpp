// The built engine library as a host sees it: its exports, the names it makes visible,
// and the debugger lines it writes when a tracer is attached.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/dynamic_library.h"
#include "tests/support/test_files.h"
#include "zuv/engine.h"

extern char** environ;

namespace {

constexpr char kEnginePath[] = ZUV_ENGINE_LIBRARY;

// Set in the environment of a loader child (see RunLoaderChild) to the engine's path.
constexpr char kLoaderVariable[] = "ZUV_TEST_LOAD_ENGINE_AND_EXIT";

// Loads and releases the engine as a host would; 0 when it could be loaded.
int LoadAndReleaseEngine(const char* path) {
  platform::DynamicLibrary engine;
  return engine.Load(path) ? 0 : 2;
}

// A loader child is this program started again with kLoaderVariable set: before any test
// runs it loads the engine and ends through exit(), so that the library's unload line
// comes too (the library stays mapped after dlclose and is unloaded at exit).
bool RunAsLoaderChildWhenAsked() {
  const char* engine = std::getenv(kLoaderVariable);
  if (engine == nullptr) return false;
  std::exit(LoadAndReleaseEngine(engine));
}
[[maybe_unused]] const bool g_isLoaderChild = RunAsLoaderChildWhenAsked();

std::intptr_t Address(const void* p) { return reinterpret_cast<std::intptr_t>(p); }

class EngineLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.Load(kEnginePath)) << kEnginePath;
    interface1_ = reinterpret_cast<zuv_interface1_fn>(engine_.Symbol("interface1"));
    complevel_ = reinterpret_cast<zuv_complevel_fn>(engine_.Symbol("complevel"));
    setfim_ = reinterpret_cast<zuv_setfim_fn>(engine_.Symbol("setfim"));
    ASSERT_NE(interface1_, nullptr);
    ASSERT_NE(complevel_, nullptr);
    ASSERT_NE(setfim_, nullptr);
  }

  platform::DynamicLibrary engine_;
  zuv_interface1_fn interface1_ = nullptr;
  zuv_complevel_fn complevel_ = nullptr;
  zuv_setfim_fn setfim_ = nullptr;
};

TEST_F(EngineLibrary, Interface1RoundTripsAbc) {
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  std::vector<std::uint8_t> packed(2 * 3 + 20, 0x20);
  EXPECT_EQ(interface1_("stringcompresslen", 3, 0, 0), 0);
  EXPECT_EQ(interface1_("stringcompress", Address(abc), Address(packed.data()), 0), 0);
  ASSERT_EQ(interface1_("stringcompresslen2", 0, 0, 0), 11);
  packed.resize(11);
  EXPECT_EQ(packed, zuv::testing::AbcStream());

  std::uint8_t restored[3] = {};
  interface1_("sourcelen", 11, 0, 0);
  interface1_("destlen", 3, 0, 0);
  EXPECT_EQ(interface1_("stringuncompress", Address(packed.data()), Address(restored), 0), 0);
  EXPECT_EQ(interface1_("stringcompresslen2", 0, 0, 0), 3);
  EXPECT_EQ(std::memcmp(restored, abc, 3), 0);
}

TEST_F(EngineLibrary, ComplevelAnswersTheLevelOrTen) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 0}, {9, 9}, {10, 10}, {-1, 10}, {6, 6}};
  for (const auto& [level, answer] : cases) EXPECT_EQ(complevel_(level), answer) << level;
}

TEST_F(EngineLibrary, SetfimStoresTheFinishedFlag) {
  for (const std::int32_t value : {5, -3, 0}) {
    EXPECT_EQ(setfim_(value), 0);
    EXPECT_EQ(interface1_("getfinished", 0, 0, 0), value);
  }
}

// The names defined in the library's dynamic symbol table, as nm lists them.
std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  std::set<std::string> names;
  const std::string command = "nm -D --defined-only '" + library + "'";
  FILE* listing = popen(command.c_str(), "r");
  if (listing == nullptr) return names;
  char line[512];
  while (std::fgets(line, sizeof line, listing)) {
    std::istringstream fields(line);
    std::string field, last;
    while (fields >> field) last = field;  // address, type, name: the name comes last
    if (!last.empty()) names.insert(last);
  }
  EXPECT_EQ(pclose(listing), 0) << command;
  return names;
}

TEST(EngineLibraryImage, ExportsExactlyItsThreeNames) {
  EXPECT_EQ(DefinedDynamicSymbols(kEnginePath), (std::set<std::string>{"complevel", "interface1", "setfim"}));
}

// A file descriptor, closed when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) close(std::exchange(fd_, -1));
  }

 private:
  int fd_;
};

// The environment of a loader child: this process's, plus the engine's path in
// kLoaderVariable and, for AddressSanitizer builds, no leak check (it refuses to run
// under a tracer).
std::vector<std::string> LoaderChildEnvironment() {
  std::vector<std::string> environment;
  std::string sanitizerOptions = "ASAN_OPTIONS=detect_leaks=0";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (text.rfind("ASAN_OPTIONS=", 0) == 0) {
      sanitizerOptions = text + ":detect_leaks=0";
    } else if (text.rfind(std::string(kLoaderVariable) + "=", 0) != 0) {
      environment.push_back(text);
    }
  }
  environment.push_back(sanitizerOptions);
  environment.push_back(std::string(kLoaderVariable) + "=" + kEnginePath);
  return environment;
}

struct ChildRun {
  int waitStatus = -1;
  std::string standardError;
};

// Waits until the child stops or ends; false when it cannot be waited for.
bool WaitForChange(pid_t child, int& status) {
  pid_t waited;
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  return waited == child;
}

// Waits for a traced child to end, continuing it through each of its stops: the stops of
// the tracing itself (SIGSTOP, SIGTRAP after exec) are swallowed, other signals passed on.
// Answers the wait status, or -1 (which is no exit) when the child was lost.
int WaitForTracedChild(pid_t child) {
  int status = -1;
  while (WaitForChange(child, status) && WIFSTOPPED(status)) {
    const int signal = WSTOPSIG(status);
    const int forwarded = (signal == SIGSTOP || signal == SIGTRAP) ? 0 : signal;
    ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<std::intptr_t>(forwarded)));
    status = -1;
  }
  return status;
}

// Starts this program again as a loader child whose standard error is a pipe, optionally
// under this process as its tracer, and collects what it wrote there.
ChildRun RunLoaderChild(bool traced) {
  // Everything the child needs is made before fork: after fork it only calls system calls.
  std::vector<std::string> environment = LoaderChildEnvironment();
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  char program[] = "/proc/self/exe";
  char noTests[] = "--gtest_filter=-*";  // should the child run as a test program after all
  char* argv[] = {program, noTests, nullptr};

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {-1, "pipe failed"};
  FileDescriptor readEnd(fds[0]);
  FileDescriptor writeEnd(fds[1]);

  const pid_t child = fork();
  if (child < 0) return {-1, "fork failed"};
  if (child == 0) {
    dup2(writeEnd.get(), STDERR_FILENO);
    if (traced) {
      if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
      raise(SIGSTOP);
    }
    execve(program, argv, envp.data());
    _exit(127);
  }
  writeEnd.Close();

  ChildRun run;
  if (traced) {
    run.waitStatus = WaitForTracedChild(child);
  } else if (!WaitForChange(child, run.waitStatus)) {
    run.waitStatus = -1;
  }
  char chunk[4096];
  ssize_t got;
  while ((got = read(readEnd.get(), chunk, sizeof chunk)) > 0) {
    run.standardError.append(chunk, static_cast<std::size_t>(got));
  }
  return run;
}

bool ExitedCleanly(int waitStatus) { return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0; }

TEST(EngineLibraryDebuggerLines, GoToStandardErrorWhileTraced) {
  const ChildRun run = RunLoaderChild(true);
  EXPECT_TRUE(ExitedCleanly(run.waitStatus)) << "wait status " << run.waitStatus << ", stderr: " << run.standardError;
  EXPECT_EQ(run.standardError, "DLL_PROCESS_ATTACH \nDLL_PROCESS_DETACH \n");
}

TEST(EngineLibraryDebuggerLines, StayQuietWithoutTracer) {
  const ChildRun run = RunLoaderChild(false);
  EXPECT_TRUE(ExitedCleanly(run.waitStatus)) << "wait status " << run.waitStatus << ", stderr: " << run.standardError;
  EXPECT_EQ(run.standardError, "");
}

}  // namespace
