// Many processes starting at once on one cache folder, as programs launched together do:
// each runs host_process_helper, which waits at a common start gate and then prepares the
// cache and calls the engine.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/host/host_test_support.h"
#include "tests/support/pipe.h"

namespace zuv_host_test {
namespace {

constexpr int kProcesses = 40;

using zuv::testing::Pipe;

// The helper program and the engine file, opened once: a child in a fresh /tmp reaches them
// through these descriptors even when the build tree itself lies below /tmp.
int HelperProgram() {
  static const int fd = open(ZUV_TEST_HOST_PROCESS_HELPER, O_RDONLY);
  return fd;
}

const std::string& EngineFileByDescriptor() {
  static const std::string path = "/proc/self/fd/" + std::to_string(open(ZUV_TEST_ENGINE_FILE, O_RDONLY));
  return path;
}

// Starts count helpers on the temporary folder ("-": the system's), lets them go at once
// when all are at the gate, and answers their exit statuses (-1: did not end normally).
// prepare runs in each child, given its index, before the helper starts.
std::vector<int> RunTogether(
    int count, const std::string& temporary, const std::function<void(int index)>& prepare = [](int) {}) {
  Pipe ready;
  Pipe gate;
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const pid_t child = fork();
    if (child == 0) {
      prepare(i);
      const std::string readyText = std::to_string(ready.Write());
      const std::string gateText = std::to_string(gate.Read());
      close(gate.Write());
      const char* const arguments[] = {ZUV_TEST_HOST_PROCESS_HELPER,
                                       EngineFileByDescriptor().c_str(),
                                       temporary.c_str(),
                                       readyText.c_str(),
                                       gateText.c_str(),
                                       nullptr};
      fexecve(HelperProgram(), const_cast<char* const*>(arguments), environ);
      _exit(127);
    }
    if (child > 0) children.push_back(child);
  }
  EXPECT_EQ(children.size(), static_cast<std::size_t>(count));
  ready.CloseWrite();
  gate.CloseRead();
  char byte;
  int arrived = 0;
  while (arrived < count && read(ready.Read(), &byte, 1) == 1) ++arrived;
  EXPECT_EQ(arrived, count);
  gate.CloseWrite();  // every helper's read now ends: they start together
  std::vector<int> statuses;
  for (const pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return statuses;
}

struct EarlierState {
  const char* name;
  std::optional<Bytes> (*contents)();  // nothing: no cache file
};

void PrintTo(const EarlierState& c, std::ostream* out) { *out << c.name; }

class ProcessesStartingTogether : public HostTest, public ::testing::WithParamInterface<EarlierState> {};

// Whatever an earlier run left (or did not leave) in the cache, every process gets the
// engine, and the cache ends as the image alone.
TEST_P(ProcessesStartingTogether, AllGetTheEngine) {
  if (const auto contents = GetParam().contents()) PlaceCacheFile(*contents);

  const std::vector<int> statuses = RunTogether(kProcesses, Folder());

  EXPECT_EQ(statuses, std::vector<int>(kProcesses, 0));
  EXPECT_EQ(ReadFileBytes(CacheFile()), EngineImage());
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(CacheFolder())) {
    entries.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(entries, std::vector<std::string>{"zuvstring110.zuv"});
}

INSTANTIATE_TEST_SUITE_P(
    CacheProcesses, ProcessesStartingTogether,
    ::testing::Values(EarlierState{"NoCacheFile", [] { return std::optional<Bytes>(); }},
                      EarlierState{"ZeroLength", [] { return std::optional<Bytes>(Bytes{}); }},
                      EarlierState{"Truncated",
                                   [] {
                                     const Bytes& image = EngineImage();
                                     return std::optional<Bytes>(Bytes(
                                         image.begin(), image.begin() + static_cast<std::ptrdiff_t>(image.size() / 2)));
                                   }},
                      EarlierState{"AnotherLibrary", [] { return std::optional<Bytes>(RecordingEngineImage()); }}),
    [](const ::testing::TestParamInfo<EarlierState>& row) { return row.param.name; });

constexpr uid_t kOtherUser = 65534;

// As cron or su leave programs: no XDG_RUNTIME_DIR, no TMPDIR; odd helpers as another user.
void WithoutTemporaryVariables(int index) {
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("TMPDIR");
  if (index % 2 == 1 && (setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0)) _exit(126);
}

bool IsOwnFolder(const std::string& path, uid_t user) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  return info.st_uid == user && (info.st_mode & 07777) == 0700;
}

// Runs scenario in a child process with a /tmp of its own (a new mount namespace, an
// empty tmpfs), so the system's /tmp is left alone; answers the scenario's status, or
// skips the test when there is no such namespace here.
int InAFreshTmp(const std::function<int()>& scenario) {
  HelperProgram();  // opened while the build tree is still in sight
  EngineFileByDescriptor();
  const pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("zuv-test-tmp", "/tmp", "tmpfs", 0, "mode=1777") != 0) {
      _exit(77);
    }
    _exit(scenario());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class CacheProcessesOfTwoUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run helpers as another user in a /tmp of their own";
  }
};

// Half the helpers run as root, half as another user, all at once: each user's cache goes
// below a folder of their own in /tmp, and all get the engine.
TEST_F(CacheProcessesOfTwoUsers, WithoutTemporaryVariablesEachGetsTheEngine) {
  const int status = InAFreshTmp([] {
    const std::vector<int> statuses = RunTogether(kProcesses, "-", WithoutTemporaryVariables);
    const bool ownFolders = IsOwnFolder("/tmp/zuv-0/ZUVSoftware", 0) && IsOwnFolder("/tmp/zuv-0", 0) &&
                            IsOwnFolder("/tmp/zuv-65534/ZUVSoftware", kOtherUser) &&
                            IsOwnFolder("/tmp/zuv-65534", kOtherUser);
    std::fprintf(stderr, "%zu helpers ended; folders of their own: %s\n", statuses.size(), ownFolders ? "yes" : "no");
    return statuses == std::vector<int>(kProcesses, 0) && ownFolders ? 0 : 1;
  });
  if (status == 77) GTEST_SKIP() << "no mount namespace of our own here";
  EXPECT_EQ(status, 0);
}

// The user's own folder in /tmp is refused when someone else made it or it is a link,
// even one to a folder of the user's.
TEST_F(CacheProcessesOfTwoUsers, OwnFolderThatIsNotTheUsersIsRefused) {
  struct Case {
    const char* what;
    void (*prepare)();
  };
  const Case cases[] = {
      {"made by another user", [] { mkdir("/tmp/zuv-65534", 0700); }},
      {"a link to a folder of the user's",
       [] {
         mkdir("/tmp/elsewhere", 0700);
         if (chown("/tmp/elsewhere", kOtherUser, kOtherUser) != 0) _exit(2);
         if (symlink("/tmp/elsewhere", "/tmp/zuv-65534") != 0) _exit(2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int status = InAFreshTmp([&] {
      c.prepare();
      const std::vector<int> statuses = RunTogether(1, "-", [](int) { WithoutTemporaryVariables(1); });
      return statuses == std::vector<int>{1} ? 0 : 1;
    });
    if (status == 77) GTEST_SKIP() << "no mount namespace of our own here";
    EXPECT_EQ(status, 0) << "the helper was not refused";
  }
}

}  // namespace
}  // namespace zuv_host_test
