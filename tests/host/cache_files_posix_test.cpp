// The cache on Linux: where the temporary folder comes from, the modes and owners the
// cache folder and file must have, rewriting by rename, and releasing the library.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "case_name.h"
#include "host_test_support.h"
#include "platform/file_system.h"
#include "scoped_variable.h"

namespace zuv_host_test {
namespace {

using zuv::host::modClass;

using zuv::testing::ScopedVariable;

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

// Whether the library file at path is loaded in this process.
bool IsMapped(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

const Bytes kOld = {'o', 'l', 'd'};

TEST(TemporaryFolder, IsXdgRuntimeDirElseTmpdirElseTmp) {
  const std::string tooLong = "/" + std::string(300, 'x');
  constexpr std::nullopt_t kUnset = std::nullopt;
  struct Case {
    std::optional<std::string> xdg;
    std::optional<std::string> tmpdir;
    std::optional<std::string> expected;  // none: no answer (0 characters)
  };
  const Case cases[] = {
      {"/run/user/7", "/var/tmp", "/run/user/7/"},
      {kUnset, "/var/tmp/", "/var/tmp/"},
      {"", "/var/tmp", "/var/tmp/"},
      {kUnset, kUnset, "/tmp/"},
      {"", "", "/tmp/"},
      {tooLong, "/var/tmp", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("XDG_RUNTIME_DIR=" + c.xdg.value_or("(unset)") + " TMPDIR=" + c.tmpdir.value_or("(unset)"));
    ScopedVariable xdg("XDG_RUNTIME_DIR", c.xdg);
    ScopedVariable tmpdir("TMPDIR", c.tmpdir);
    EXPECT_EQ(platform::GetTemporaryFolder(255), c.expected);
  }
}

class CacheFiles : public HostTest {};

TEST_F(CacheFiles, CacheGoesBelowXdgRuntimeDirAndIsPrivate) {
  const std::string runtime = Folder() + "runtime";  // no trailing separator
  ScopedVariable xdg("XDG_RUNTIME_DIR", runtime);
  auto environment = std::make_shared<TestEnvironment>(std::nullopt, EngineImage());
  modClass host(environment);

  host.Init(false);

  ASSERT_TRUE(host.IsLoaded());
  EXPECT_EQ(host.CachePath(), runtime + "/ZUVSoftware/zuvstring110.zuv");
  EXPECT_EQ(StatOf(runtime + "/ZUVSoftware").st_mode & 07777, 0700u);
  EXPECT_EQ(StatOf(host.CachePath()).st_mode & 022, 0u);
  EXPECT_EQ(ReadFileBytes(host.CachePath()), EngineImage());
}

TEST_F(CacheFiles, IdenticalCacheFileKeepsItsInodeAndTime) {
  PlaceCacheFile(EngineImage());
  const auto yesterday = std::filesystem::last_write_time(CacheFile()) - std::chrono::hours(24);
  std::filesystem::last_write_time(CacheFile(), yesterday);
  const struct stat before = StatOf(CacheFile());
  modClass host(MakeEnvironment(EngineImage()));

  host.Init(false);

  ASSERT_TRUE(host.IsLoaded());
  const struct stat after = StatOf(CacheFile());
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// A library this or another process has loaded may be the old file: it must be replaced
// by a new file, never written into. A second name for the old file shows which happened.
TEST_F(CacheFiles, DifferingCacheFileIsReplacedNotOverwritten) {
  Bytes stale = EngineImage();
  stale[stale.size() / 2] ^= 0x5A;
  PlaceCacheFile(stale);
  const std::string oldName = Folder() + "old";
  ASSERT_EQ(link(CacheFile().c_str(), oldName.c_str()), 0);
  modClass host(MakeEnvironment(EngineImage()));

  host.Init(false);

  ASSERT_TRUE(host.IsLoaded());
  EXPECT_EQ(ReadFileBytes(oldName), stale);
  EXPECT_NE(StatOf(CacheFile()).st_ino, StatOf(oldName).st_ino);
  EXPECT_EQ(ReadFileBytes(CacheFile()), EngineImage());
  EXPECT_EQ(FolderEntries(CacheFolder()), std::vector<std::string>{"zuvstring110.zuv"});
}

// The rewrite itself: a new file is written next to the old one and renamed over it, so
// whoever holds the old file keeps it whole, and nothing is left behind either way.
TEST_F(CacheFiles, ReplaceFileRenamesANewFileOverTheOld) {
  const std::string path = Folder() + "target";
  const std::string oldName = Folder() + "old";
  WriteFileBytes(path, kOld);
  ASSERT_EQ(link(path.c_str(), oldName.c_str()), 0);
  const Bytes fresh = {'n', 'e', 'w', 0x00, 0xFF};

  ASSERT_TRUE(platform::ReplaceFile(path, fresh));

  EXPECT_EQ(ReadFileBytes(path), fresh);
  EXPECT_EQ(ReadFileBytes(oldName), kOld);
  EXPECT_NE(StatOf(path).st_ino, StatOf(oldName).st_ino);
  EXPECT_EQ(StatOf(path).st_mode & 077, 0u);
  EXPECT_EQ(FolderEntries(Folder()), (std::vector<std::string>{"old", "target"}));

  EXPECT_FALSE(platform::ReplaceFile(Folder() + "missing/target", fresh));
  std::filesystem::create_directory(Folder() + "occupied");
  EXPECT_FALSE(platform::ReplaceFile(Folder() + "occupied", fresh));
  EXPECT_EQ(FolderEntries(Folder()), (std::vector<std::string>{"occupied", "old", "target"}));
}

// A directory where the cache file belongs is not the file: writing there fails
// silently, leaves nothing behind, and loading reports the failure.
TEST_F(CacheFiles, DirectoryAtTheCacheFilePathIsReportedByTheLoad) {
  std::filesystem::create_directories(CacheFile());
  auto environment = MakeEnvironment(EngineImage());
  modClass host(environment);

  EXPECT_NO_THROW(host.Init(false));

  EXPECT_FALSE(host.IsLoaded());
  EXPECT_EQ(environment->Messages(), std::vector<std::string>{"error loading the dll"});
  EXPECT_TRUE(std::filesystem::is_directory(CacheFile()));
  EXPECT_EQ(FolderEntries(CacheFolder()), std::vector<std::string>{"zuvstring110.zuv"});
}

struct CachePaths {
  std::string folder;       // the test's temporary folder
  std::string cacheFolder;
  std::string cacheFile;
};

void PlaceStaleCache(const CachePaths& paths) {
  std::filesystem::create_directory(paths.cacheFolder);
  WriteFileBytes(paths.cacheFile, kOld);
}

void ChangeMode(const std::string& path, mode_t mode) { ASSERT_EQ(chmod(path.c_str(), mode), 0) << path; }
void GiveAway(const std::string& path) { ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0) << path; }

struct UnsafeCase {
  const char* name;
  bool needsRoot;  // only root can give a file to another user
  bool staleFile;  // a cache file with kOld is reachable at the cache path
  void (*prepare)(const CachePaths& paths);
};

// Test names show the case's name, not its bytes.
void PrintTo(const UnsafeCase& c, std::ostream* out) { *out << c.name; }

class UnsafeCache : public HostTest, public ::testing::WithParamInterface<UnsafeCase> {};

// Folder and file hold code this process will run: anything another user could have put
// there or changed is refused with error 5001, and nothing is written or loaded.
TEST_P(UnsafeCache, IsRefusedWithError5001) {
  const UnsafeCase& c = GetParam();
  if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "needs root to change an owner";
  c.prepare(CachePaths{Folder(), CacheFolder(), CacheFile()});
  auto environment = MakeEnvironment(EngineImage());
  modClass host(environment);

  ExpectEngineUnavailable([&] { host.Init(false); });

  EXPECT_FALSE(host.IsLoaded());
  EXPECT_TRUE(environment->Messages().empty());
  EXPECT_EQ(environment->Calls("ReplaceFile"), 0);
  EXPECT_EQ(environment->Calls("RemoveFile"), 0);
  EXPECT_EQ(environment->Calls("LoadDynamicLibrary"), 0);
  if (c.staleFile) {
    EXPECT_EQ(ReadFileBytes(CacheFile()), kOld);
  } else {
    EXPECT_FALSE(std::filesystem::exists(CacheFile()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    CacheFiles, UnsafeCache,
    ::testing::Values(
        UnsafeCase{"FolderWritableByGroup", false, true,
                   [](const CachePaths& paths) {
                     PlaceStaleCache(paths);
                     ChangeMode(paths.cacheFolder, 0770);
                   }},
        UnsafeCase{"FolderWritableByOthers", false, true,
                   [](const CachePaths& paths) {
                     PlaceStaleCache(paths);
                     ChangeMode(paths.cacheFolder, 0702);
                   }},
        UnsafeCase{"EmptyFolderWritableByGroup", false, false,
                   [](const CachePaths& paths) {
                     std::filesystem::create_directory(paths.cacheFolder);
                     ChangeMode(paths.cacheFolder, 0770);
                   }},
        UnsafeCase{"FolderIsALink", false, true,
                   [](const CachePaths& paths) {
                     PlaceStaleCache(CachePaths{paths.folder, paths.folder + "elsewhere/",
                                                paths.folder + "elsewhere/zuvstring110.zuv"});
                     std::filesystem::create_directory_symlink(paths.folder + "elsewhere", paths.folder + "ZUVSoftware");
                   }},
        UnsafeCase{"FileIsALink", false, true,
                   [](const CachePaths& paths) {
                     std::filesystem::create_directory(paths.cacheFolder);
                     WriteFileBytes(paths.folder + "elsewhere", kOld);
                     std::filesystem::create_symlink(paths.folder + "elsewhere", paths.cacheFile);
                   }},
        UnsafeCase{"FileWritableByGroup", false, true,
                   [](const CachePaths& paths) {
                     PlaceStaleCache(paths);
                     ChangeMode(paths.cacheFile, 0660);
                   }},
        UnsafeCase{"FileWritableByOthers", false, true,
                   [](const CachePaths& paths) {
                     PlaceStaleCache(paths);
                     ChangeMode(paths.cacheFile, 0606);
                   }},
        UnsafeCase{"FolderOwnedByAnotherUser", true, true,
                   [](const CachePaths& paths) {
                     PlaceStaleCache(paths);
                     GiveAway(paths.cacheFolder);
                   }},
        UnsafeCase{"FileOwnedByAnotherUser", true, true,
                   [](const CachePaths& paths) {
                     PlaceStaleCache(paths);
                     GiveAway(paths.cacheFile);
                   }}),
    zuv::testing::CaseName());

// Deinit releases a library that Init loaded completely; one without interface1 was
// never counted as loaded and stays.
TEST_F(CacheFiles, DeinitReleasesOnlyAFullyLoadedLibrary) {
  struct Case {
    const char* what;
    const Bytes& image;
    bool loaded;
  };
  const Case cases[] = {
      {"recording engine", RecordingEngineImage(), true},
      {"library without interface1", NoInterfaceImage(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(CacheFolder());
    modClass host(MakeEnvironment(c.image));
    host.Init(false);
    ASSERT_EQ(host.IsLoaded(), c.loaded);
    ASSERT_TRUE(IsMapped(host.CachePath()));

    host.Deinit();

    EXPECT_EQ(IsMapped(host.CachePath()), !c.loaded);
    EXPECT_EQ(host.IsLoaded(), c.loaded);
  }
}

}  // namespace
}  // namespace zuv_host_test
