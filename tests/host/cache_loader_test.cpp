// The engine host's cache and loader: the cache file in the temporary folder, kept equal
// to the engine image, loaded as a library whose interface1 is resolved.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <thread>

#include "platform/cache_folder.h"
#include "platform/file_system.h"
#include "tests/host/host_test_support.h"
#include "tests/support/case_name.h"
#include "tests/support/start_gate.h"
#include "zuv/build_settings.h"

namespace zuv_host_test {
namespace {

using zuv::host::modClass;
using zuv::testing::kCacheFileName;

const std::string kSeparator(1, platform::PathSeparator());

class CacheLoader : public HostTest {};

TEST_F(CacheLoader, FirstUseCreatesEveryMissingLevelAndCachesTheImage) {
  const std::string temporary = Folder() + "one" + kSeparator + "two" + kSeparator;
  auto environment = std::make_shared<TestEnvironment>(temporary, EngineImage());
  modClass host(environment);

  host.Init(false);

  EXPECT_TRUE(host.IsLoaded());
  EXPECT_EQ(host.CachePath(), temporary + "ZUVSoftware" + kSeparator + kCacheFileName);
  EXPECT_EQ(ReadFileBytes(host.CachePath()), EngineImage());
  EXPECT_EQ(FolderEntries(temporary + "ZUVSoftware"), std::vector<std::string>{kCacheFileName});
  EXPECT_TRUE(environment->Messages().empty());
}

TEST_F(CacheLoader, IdenticalCacheFileIsLeftAlone) {
  PlaceCacheFile(EngineImage());
  auto environment = MakeEnvironment(EngineImage());
  modClass host(environment);

  host.Init(false);

  EXPECT_TRUE(host.IsLoaded());
  EXPECT_EQ(environment->Calls("ReplaceCacheFile"), 0);
  EXPECT_EQ(environment->Calls("CreateFolder"), 0);
}

struct StaleCache {
  const char* name;
  Bytes (*make)(const Bytes& image);
};

// Test names show the case's name, not its bytes.
void PrintTo(const StaleCache& c, std::ostream* out) { *out << c.name; }

class DifferingCacheFile : public HostTest, public ::testing::WithParamInterface<StaleCache> {};

// A file of another length is known to differ without being read: only the new file is
// read back.
TEST_P(DifferingCacheFile, IsRewrittenWithTheImageAndLoaded) {
  const Bytes stale = GetParam().make(EngineImage());
  PlaceCacheFile(stale);
  auto environment = MakeEnvironment(EngineImage());
  modClass host(environment);

  host.Init(false);

  EXPECT_EQ(ReadFileBytes(CacheFile()), EngineImage());
  EXPECT_TRUE(host.IsLoaded());
  EXPECT_TRUE(environment->Messages().empty());
  EXPECT_EQ(environment->Calls("ReadCacheFile"), stale.size() == EngineImage().size() ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(CacheLoader, DifferingCacheFile,
                         ::testing::Values(StaleCache{"OneByteChanged",
                                                      [](const Bytes& image) {
                                                        Bytes stale = image;
                                                        stale[stale.size() / 2] ^= 0x5A;
                                                        return stale;
                                                      }},
                                           StaleCache{"BytesAppended",
                                                      [](const Bytes& image) {
                                                        Bytes stale = image;
                                                        stale.insert(stale.end(), {'z', 'u', 'v'});
                                                        return stale;
                                                      }},
                                           StaleCache{"BytesRemoved",
                                                      [](const Bytes& image) {
                                                        return Bytes(image.begin(), image.end() - 100);
                                                      }},
                                           StaleCache{"Empty", [](const Bytes&) { return Bytes{}; }}),
                         zuv::testing::CaseName());

// A cache folder in which nothing can be changed: the cache file stays as it is.
class UnchangeableCache : public TestEnvironment {
 public:
  using TestEnvironment::TestEnvironment;
  platform::CacheFile ReplaceCacheFile(const platform::CacheFolder& folder, const std::string& name,
                                       std::span<const std::uint8_t>) override {
    Count("ReplaceCacheFile");
    throw platform::CacheError("cannot write cache file " + folder.Path() + name + ": Read-only file system");
  }
};

class UnchangeableDifferingCacheFile : public HostTest, public ::testing::WithParamInterface<StaleCache> {};

// Only a file equal to the image is loaded: a truncated engine would crash the process in
// the loader, and another library is not the engine. The host says it has no engine and
// raises 5001; the file stays for the next Init to try again.
TEST_P(UnchangeableDifferingCacheFile, IsNeverLoaded) {
  const Bytes stale = GetParam().make(EngineImage());
  PlaceCacheFile(stale);
  auto environment = std::make_shared<UnchangeableCache>(Folder(), EngineImage());
  modClass host(environment);

  EXPECT_EQ(ReasonOfError5001([&] { host.Init(false); }),
            "cannot write cache file " + CacheFile() + ": Read-only file system");

  EXPECT_FALSE(host.IsLoaded());
  EXPECT_EQ(environment->Calls("LoadCacheFile"), 0);
  EXPECT_EQ(environment->Messages(), std::vector<std::string>{"error loading the dll"});
  EXPECT_EQ(environment->Captions(), std::vector<std::string>{zuv::kApplicationTitle});
  EXPECT_EQ(ReadFileBytes(CacheFile()), stale);
}

INSTANTIATE_TEST_SUITE_P(
    CacheLoader, UnchangeableDifferingCacheFile,
    ::testing::Values(StaleCache{"Truncated",
                                 [](const Bytes& image) {
                                   return Bytes(image.begin(),
                                                image.begin() + static_cast<std::ptrdiff_t>(image.size() / 2));
                                 }},
                      StaleCache{"AnotherLibrary", [](const Bytes&) { return RecordingEngineImage(); }},
                      StaleCache{"Empty", [](const Bytes&) { return Bytes{}; }}),
    [](const ::testing::TestParamInfo<StaleCache>& row) { return row.param.name; });

// Without an image no cache file can hold it: nothing is loaded or changed, the load box
// shows, and Init raises 5001.
TEST_F(CacheLoader, MissingImageIsReportedByTheLoadBoxAndError5001) {
  for (const bool cacheFileBefore : {true, false}) {
    SCOPED_TRACE(cacheFileBefore ? "stale cache file" : "no cache file");
    std::filesystem::remove_all(CacheFolder());
    if (cacheFileBefore) PlaceCacheFile(EngineImage());
    auto environment = MakeEnvironment(std::nullopt);
    modClass host(environment);

    EXPECT_EQ(ReasonOfError5001([&] { host.Init(false); }), "the control carries no engine image");

    EXPECT_FALSE(host.IsLoaded());
    EXPECT_EQ(environment->Calls("LoadCacheFile"), 0);
    EXPECT_EQ(std::filesystem::exists(CacheFile()), cacheFileBefore);
    EXPECT_EQ(environment->Messages(), std::vector<std::string>{"error loading the dll"});
    EXPECT_EQ(environment->Captions(), std::vector<std::string>{zuv::kApplicationTitle});
  }
}

TEST_F(CacheLoader, LibraryWithoutInterface1IsReportedByEveryInit) {
  auto environment = MakeEnvironment(NoInterfaceImage());
  modClass host(environment);
  const std::string missing = "error locating the interface1 function ";

  host.Init(false);
  EXPECT_EQ(environment->Messages(), std::vector<std::string>{missing});
  EXPECT_FALSE(host.IsLoaded());
  EXPECT_EQ(host.NotLoadedReason(), "cache file " + CacheFile() + " has no interface1 function");

  host.Init(false);
  EXPECT_EQ(environment->Messages(), (std::vector<std::string>{missing, missing}));
  EXPECT_FALSE(host.IsLoaded());
}

// What is no library cannot be loaded: a box, no error, and the system's reason kept.
TEST_F(CacheLoader, ImageThatIsNoLibraryIsReportedWithTheLoadersReason) {
  auto environment = MakeEnvironment(Bytes{'n', 'o', ' ', 'l', 'i', 'b', 'r', 'a', 'r', 'y'});
  modClass host(environment);

  EXPECT_NO_THROW(host.Init(false));

  EXPECT_FALSE(host.IsLoaded());
  EXPECT_EQ(environment->Messages(), std::vector<std::string>{"error loading the dll"});
  const std::string prefix = "cannot load cache file " + CacheFile();
  EXPECT_EQ(host.NotLoadedReason().compare(0, prefix.size(), prefix), 0) << host.NotLoadedReason();
}

TEST_F(CacheLoader, CacheFolderThatCannotBeCreatedIsError5001) {
  WriteFileBytes(Folder() + "plain", {'x'});
  struct Case {
    const char* what;
    std::string temporary;
    std::string named;  // in the reason
  };
  const Case cases[] = {
      {"temporary folder below a regular file", Folder() + "plain" + kSeparator + "below" + kSeparator,
       "temporary folder " + Folder() + "plain" + kSeparator + "below" + kSeparator},
      {"cache folder's name taken by a regular file", Folder() + "taken" + kSeparator,
       "cache folder " + Folder() + "taken" + kSeparator + "ZUVSoftware"},
  };
  std::filesystem::create_directory(Folder() + "taken");
  WriteFileBytes(Folder() + "taken" + kSeparator + "ZUVSoftware", {'x'});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto environment = std::make_shared<TestEnvironment>(c.temporary, EngineImage());
    modClass host(environment);

    const std::string reason = ReasonOfError5001([&] { host.Init(false); });
    EXPECT_NE(reason.find(c.named), std::string::npos) << reason;

    EXPECT_FALSE(host.IsLoaded());
    EXPECT_TRUE(environment->Messages().empty());
    EXPECT_EQ(environment->Calls("ReplaceCacheFile"), 0);
  }
}

// A cache file that cannot be read is error 5001, is not touched, and is tried again by
// the next Init. It has the image's length: one of another length is never read.
TEST_F(CacheLoader, UnreadableCacheFileIsError5001EveryTime) {
  class UnreadableFiles : public TestEnvironment {
   public:
    using TestEnvironment::TestEnvironment;
    Bytes ReadCacheFile(const platform::CacheFile& file) override {
      Count("ReadCacheFile");
      throw platform::CacheError("cannot read cache file " + file.Path() + ": Input/output error");
    }
  };
  Bytes stale = EngineImage();
  stale[stale.size() / 2] ^= 0x5A;
  PlaceCacheFile(stale);
  auto environment = std::make_shared<UnreadableFiles>(Folder(), EngineImage());
  modClass host(environment);

  const std::string reason = "cannot read cache file " + CacheFile() + ": Input/output error";
  EXPECT_EQ(ReasonOfError5001([&] { host.Init(false); }), reason);
  EXPECT_EQ(ReasonOfError5001([&] { host.Init(false); }), reason);

  EXPECT_EQ(environment->Calls("ReadCacheFile"), 2);
  EXPECT_EQ(environment->Calls("ReplaceCacheFile"), 0);
  EXPECT_EQ(ReadFileBytes(CacheFile()), stale);
  EXPECT_FALSE(host.IsLoaded());
  EXPECT_TRUE(environment->Messages().empty());
}

// Hosts on different threads of one process prepare the cache one at a time: otherwise one
// could rename a fresh copy over the cache file while another loads that file by its name,
// which Windows refuses, and that host would have no engine.
TEST_F(CacheLoader, HostsOnDifferentThreadsPrepareTheCacheOneAtATime) {
  class SlowReplace : public TestEnvironment {
   public:
    using TestEnvironment::TestEnvironment;
    platform::CacheFolder OpenCacheFolder(const std::string& parent, const std::string& name) override {
      if (preparing_.fetch_add(1) > 0) overlapped_ = true;
      return TestEnvironment::OpenCacheFolder(parent, name);
    }
    platform::CacheFile ReplaceCacheFile(const platform::CacheFolder& folder, const std::string& name,
                                         std::span<const std::uint8_t> bytes) override {
      replacing_ = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // time for the other host to start
      return TestEnvironment::ReplaceCacheFile(folder, name, bytes);
    }
    platform::DynamicLibrary LoadCacheFile(const platform::CacheFile& file) override {
      platform::DynamicLibrary library = TestEnvironment::LoadCacheFile(file);
      preparing_.fetch_sub(1);
      return library;
    }
    std::atomic<bool> replacing_{false};
    std::atomic<bool> overlapped_{false};

   private:
    std::atomic<int> preparing_{0};
  };
  auto environment = std::make_shared<SlowReplace>(Folder(), EngineImage());
  modClass first(environment);
  modClass second(environment);

  std::thread firstInit([&] { first.Init(false); });
  while (!environment->replacing_) std::this_thread::yield();
  second.Init(false);
  firstInit.join();

  EXPECT_FALSE(environment->overlapped_);
  EXPECT_TRUE(first.IsLoaded());
  EXPECT_TRUE(second.IsLoaded());
  EXPECT_EQ(environment->Calls("ReplaceCacheFile"), 1);
}

TEST_F(CacheLoader, InitAfterSuccessDoesNothingUnlessForced) {
  auto environment = MakeEnvironment(EngineImage());
  modClass host(environment);
  host.Init(false);
  ASSERT_TRUE(host.IsLoaded());
  environment->ForgetCalls();

  host.Init(false);
  EXPECT_EQ(environment->TotalCalls(), 0);
  EXPECT_TRUE(environment->Messages().empty());

  host.Init(true);
  EXPECT_EQ(environment->Calls("OpenCacheFile"), 1);
  EXPECT_EQ(environment->Calls("ReadCacheFile"), 1);
  EXPECT_EQ(environment->Calls("LoadCacheFile"), 1);
  EXPECT_TRUE(host.IsLoaded());
  EXPECT_TRUE(environment->Messages().empty());
}

// The engine image never changes: it is read and checksummed once for all the hosts that
// share an environment (the system's is the process's one), however often they prepare
// the cache and whatever they find there.
TEST_F(CacheLoader, ImageIsReadOnceForEveryInitOfEveryHost) {
  PlaceCacheFile({'o', 'l', 'd'});
  auto environment = MakeEnvironment(EngineImage());
  modClass first(environment);
  modClass second(environment);

  first.Init(false);
  first.Init(true);
  second.Init(false);

  EXPECT_TRUE(first.IsLoaded());
  EXPECT_TRUE(second.IsLoaded());
  EXPECT_EQ(environment->Calls("FindOwnResource"), 1);
}

// A forced Init whose load fails leaves no engine behind, not the one loaded before.
TEST_F(CacheLoader, ForcedInitWhoseLoadFailsLeavesNoEarlierEngine) {
  class SecondLoadFails : public TestEnvironment {
   public:
    using TestEnvironment::TestEnvironment;
    platform::DynamicLibrary LoadCacheFile(const platform::CacheFile& file) override {
      if (Calls("LoadCacheFile") == 1)
        throw platform::CacheError("cannot load cache file " + file.Path() + ": refused");
      return TestEnvironment::LoadCacheFile(file);
    }
  };
  auto environment = std::make_shared<SecondLoadFails>(Folder(), EngineImage());
  modClass host(environment);
  host.Init(false);
  ASSERT_EQ(host.CallWindowLONG("stringcompresslen", 3, 0, 0), 0);
  ASSERT_TRUE(environment->Messages().empty());

  host.Init(true);

  EXPECT_EQ(host.NotLoadedReason(), "cannot load cache file " + CacheFile() + ": refused");
  EXPECT_EQ(host.CallWindowLONG("stringcompresslen2", 0, 0, 0), 0);
  EXPECT_EQ(environment->Messages(), (std::vector<std::string>(2, "error loading the dll")));
}

TEST_F(CacheLoader, DeinitKeepsLoaded) {
  modClass host(MakeEnvironment(EngineImage()));
  host.Init(false);
  host.Deinit();
  EXPECT_TRUE(host.IsLoaded());
}

// Two hosts in one process start on a temporary folder that does not exist yet: both
// create the folders and the cache file at the same time, and both get a working engine.
TEST_F(CacheLoader, TwoHostsPrepareOneFreshCacheAtOnce) {
  const std::string temporary = Folder() + "fresh" + kSeparator;
  const Bytes& image = EngineImage();
  struct Outcome {
    std::string error;
    std::vector<std::string> messages;
    bool loaded = false;
    std::int32_t length = 0;
    Bytes packed;
  };
  std::array<Outcome, 2> outcomes;
  zuv::testing::StartGate start(2);
  const auto run = [&](Outcome& outcome) {
    auto environment = std::make_shared<TestEnvironment>(temporary, image);
    modClass host(environment);
    start.ArriveAndWait();
    try {
      host.Init(false);
      outcome.loaded = host.IsLoaded();
      Bytes source = {'a', 'b', 'c'};
      Bytes blanks(4, ' ');
      outcome.packed.assign(26, 0x20);
      host.CallWindowLONG("stringcompresslen", 3, 0, 0);
      host.CallWindowExt("stringcompress", source, outcome.packed, blanks);
      outcome.length = host.CallWindowLONG("stringcompresslen2", 3, 0, 0);
    } catch (const std::exception& error) {
      outcome.error = error.what();
    }
    outcome.messages = environment->Messages();
  };
  std::thread first(run, std::ref(outcomes[0]));
  std::thread second(run, std::ref(outcomes[1]));
  first.join();
  second.join();

  for (const Outcome& outcome : outcomes) {
    EXPECT_EQ(outcome.error, "");
    EXPECT_TRUE(outcome.messages.empty());
    EXPECT_TRUE(outcome.loaded);
    ASSERT_EQ(outcome.length, 11);
    EXPECT_EQ(Bytes(outcome.packed.begin(), outcome.packed.begin() + 11), AbcStream());
  }
  const std::string cacheFolder = temporary + "ZUVSoftware" + kSeparator;
  EXPECT_EQ(ReadFileBytes(cacheFolder + kCacheFileName), image);
  EXPECT_EQ(FolderEntries(cacheFolder), std::vector<std::string>{kCacheFileName});
}

class TemporaryPath : public HostTest {};

TEST_F(TemporaryPath, EndsInOneSeparatorAndFallsBackTo300Blanks) {
  const std::string folder = "base" + kSeparator + "temp";
  struct Case {
    std::string system;
    std::string expected;
  };
  const Case cases[] = {
      {folder, folder + kSeparator},
      {folder + kSeparator, folder + kSeparator},
      {"", std::string(300, ' ') + kSeparator},  // the system gave 0 characters
  };
  for (const Case& c : cases) {
    auto environment = std::make_shared<TestEnvironment>(c.system, std::nullopt);
    modClass host(environment);
    EXPECT_EQ(host.GetTempPathString(), c.expected) << '"' << c.system << '"';
    EXPECT_EQ(environment->LengthTold(), 255u);
  }
}

class NewDirectory : public HostTest {};

// The path with and without its trailing separator asks for the same levels, each one
// below the one before, and answers the same.
TEST_F(NewDirectory, TrailingSeparatorMakesNoDifference) {
  WriteFileBytes(Folder() + "plain", {'x'});
  struct Case {
    std::string path;
    bool exists;
  };
  const Case cases[] = {
      {Folder() + "a" + kSeparator + "b" + kSeparator + "c", true},
      {Folder() + "plain" + kSeparator + "d", false},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<std::string>> asked;
    for (const std::string& path : {c.path, c.path + kSeparator}) {
      SCOPED_TRACE(path);
      std::filesystem::remove_all(Folder() + "a");
      auto environment = MakeEnvironment(std::nullopt);
      modClass host(environment);
      EXPECT_EQ(host.CreateNewDirectory(path), c.exists);
      EXPECT_EQ(std::filesystem::is_directory(c.path), c.exists);
      asked.push_back(environment->FoldersCreated());
    }
    EXPECT_EQ(asked[0], asked[1]);
    ASSERT_FALSE(asked[0].empty());
    EXPECT_EQ(asked[0].back(), c.path + kSeparator);
    for (std::size_t i = 1; i < asked[0].size(); ++i) {
      EXPECT_EQ(asked[0][i].rfind(asked[0][i - 1], 0), 0u) << asked[0][i] << " after " << asked[0][i - 1];
    }
  }
}

}  // namespace
}  // namespace zuv_host_test
