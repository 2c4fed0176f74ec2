// Many processes starting at once on one cache folder, as programs launched together do:
// each runs host_process_helper, which waits at a common start gate and then prepares the
// cache and calls the engine.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host_test_support.h"

namespace zuv_host_test {
namespace {

constexpr int kProcesses = 40;

// A pipe whose ends close when it goes.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(ends_), 0); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int Read() const { return ends_[0]; }
  int Write() const { return ends_[1]; }
  void CloseRead() { Close(ends_[0]); }
  void CloseWrite() { Close(ends_[1]); }

 private:
  static void Close(int& end) {
    if (end >= 0) close(end);
    end = -1;
  }
  int ends_[2] = {-1, -1};
};

// Starts count helpers on the temporary folder, lets them go at once when all are at the
// gate, and answers their exit statuses (-1: did not end normally).
std::vector<int> RunTogether(int count, const std::string& temporary) {
  Pipe ready;
  Pipe gate;
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const pid_t child = fork();
    if (child == 0) {
      const std::string readyText = std::to_string(ready.Write());
      const std::string gateText = std::to_string(gate.Read());
      close(gate.Write());
      execl(ZUV_TEST_HOST_PROCESS_HELPER, ZUV_TEST_HOST_PROCESS_HELPER, ZUV_TEST_ENGINE_FILE, temporary.c_str(),
            readyText.c_str(), gateText.c_str(), static_cast<char*>(nullptr));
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

}  // namespace
}  // namespace zuv_host_test
