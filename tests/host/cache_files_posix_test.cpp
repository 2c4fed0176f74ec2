// The cache on Linux: where the temporary folder comes from, the modes and owners the
// cache folder and file must have, rewriting by rename, and releasing the library.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "platform/cache_folder.h"
#include "platform/file_system.h"
#include "tests/host/host_test_support.h"
#include "tests/support/case_name.h"
#include "tests/support/scoped_variable.h"
#include "zuv/control_error.h"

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

void ChangeMode(const std::string& path, mode_t mode) { ASSERT_EQ(chmod(path.c_str(), mode), 0) << path; }
void GiveAway(const std::string& path) { ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0) << path; }

// With neither variable set (cron, su, services), every user would share one cache
// folder in /tmp, which the first user owns: each user gets a folder of their own there.
TEST(TemporaryFolder, IsXdgRuntimeDirElseTmpdirElseTheUsersOwnFolderInTmp) {
  const std::string tooLong = "/" + std::string(300, 'x');
  constexpr std::nullopt_t kUnset = std::nullopt;
  const std::string own = "/tmp/zuv-" + std::to_string(geteuid()) + "/";
  struct Case {
    std::optional<std::string> xdg;
    std::optional<std::string> tmpdir;
    std::optional<std::string> expected;  // none: no answer (0 characters)
  };
  const Case cases[] = {
      {"/run/user/7", "/var/tmp", "/run/user/7/"},
      {kUnset, "/var/tmp/", "/var/tmp/"},
      {"", "/var/tmp", "/var/tmp/"},
      {kUnset, kUnset, own},
      {"", "", own},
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

// A temporary folder that everyone may write, as /tmp is, is safe with the sticky bit:
// nobody else can rename or remove the user's cache folder in it.
TEST_F(CacheFiles, StickyTemporaryFolderThatEveryoneMayWriteIsUsed) {
  ChangeMode(Folder(), 01777);
  auto environment = MakeEnvironment(EngineImage());
  modClass host(environment);

  host.Init(false);

  EXPECT_TRUE(host.IsLoaded());
  EXPECT_EQ(ReadFileBytes(CacheFile()), EngineImage());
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

// A file of another length than the image differs whatever it holds: it is rewritten
// without being read, so a huge file there costs neither the time nor the memory of
// reading it. The environment reads only files of the image's length; a read of any
// other is recorded (and answered empty, so that the test stays small without the rule).
TEST_F(CacheFiles, HugeCacheFileIsReplacedWithoutBeingRead) {
  class ReadsOfTheImagesLength : public TestEnvironment {
   public:
    using TestEnvironment::TestEnvironment;
    Bytes ReadCacheFile(const platform::CacheFile& file) override {
      struct stat info {};
      EXPECT_EQ(fstat(file.Entry().Descriptor(), &info), 0);
      if (static_cast<std::size_t>(info.st_size) != EngineImage().size()) {
        readsOfAnotherLength.push_back(static_cast<std::uint64_t>(info.st_size));
        return {};
      }
      return TestEnvironment::ReadCacheFile(file);
    }
    std::vector<std::uint64_t> readsOfAnotherLength;
  };
  constexpr off_t kHuge = off_t{8} << 30;  // sparse: no disk is used
  PlaceCacheFile(EngineImage());
  ASSERT_EQ(truncate(CacheFile().c_str(), kHuge), 0);
  const std::string oldName = Folder() + "old";
  ASSERT_EQ(link(CacheFile().c_str(), oldName.c_str()), 0);
  auto environment = std::make_shared<ReadsOfTheImagesLength>(Folder(), EngineImage());
  modClass host(environment);

  host.Init(false);

  ASSERT_TRUE(host.IsLoaded());
  EXPECT_EQ(environment->readsOfAnotherLength, std::vector<std::uint64_t>{});
  EXPECT_EQ(environment->Calls("ReplaceCacheFile"), 1);
  EXPECT_EQ(ReadFileBytes(CacheFile()), EngineImage());
  EXPECT_EQ(StatOf(oldName).st_size, kHuge);
  EXPECT_EQ(FolderEntries(CacheFolder()), std::vector<std::string>{"zuvstring110.zuv"});
}

// The rewrite itself: a new file is written next to the old one and renamed over it, so
// whoever holds the old file keeps it whole; the answer is the new file, open, and
// nothing is left behind either way.
TEST_F(CacheFiles, ReplaceCacheFileRenamesANewFileOverTheOld) {
  const platform::CacheFolder folder = platform::OpenCacheFolder(Folder(), "cache");
  const std::string path = folder.Path() + "target";
  const std::string oldName = Folder() + "old";
  WriteFileBytes(path, kOld);
  ASSERT_EQ(link(path.c_str(), oldName.c_str()), 0);
  const Bytes fresh = {'n', 'e', 'w', 0x00, 0xFF};

  const platform::CacheFile file = platform::ReplaceCacheFile(folder, "target", fresh);

  EXPECT_EQ(file.Path(), path);
  EXPECT_EQ(platform::ReadCacheFile(file), fresh);
  EXPECT_EQ(ReadFileBytes(path), fresh);
  EXPECT_EQ(ReadFileBytes(oldName), kOld);
  EXPECT_NE(StatOf(path).st_ino, StatOf(oldName).st_ino);
  EXPECT_EQ(StatOf(path).st_mode & 077, 0u);
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"target"});

  std::filesystem::create_directory(folder.Path() + "occupied");
  EXPECT_THROW(platform::ReplaceCacheFile(folder, "occupied", fresh), platform::CacheError);
  std::vector<std::string> entries = FolderEntries(folder.Path());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"occupied", "target"}));
}

// A directory where the cache file belongs is not the file: it is refused like any
// other entry that is not the user's own regular file, and left as it is.
TEST_F(CacheFiles, DirectoryAtTheCacheFilePathIsRefusedWithError5001) {
  std::filesystem::create_directories(CacheFile());
  auto environment = MakeEnvironment(EngineImage());
  modClass host(environment);

  EXPECT_EQ(ReasonOfError5001([&] { host.Init(false); }), "cache file " + CacheFile() + " is not a regular file");

  EXPECT_FALSE(host.IsLoaded());
  EXPECT_EQ(environment->Calls("LoadCacheFile"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(CacheFile()));
  EXPECT_EQ(FolderEntries(CacheFolder()), std::vector<std::string>{"zuvstring110.zuv"});
}

struct CachePaths {
  std::string folder;  // the test's temporary folder
  std::string cacheFolder;
  std::string cacheFile;
};

void PlaceStaleCache(const CachePaths& paths) {
  std::filesystem::create_directory(paths.cacheFolder);
  WriteFileBytes(paths.cacheFile, kOld);
}

enum class Refused { kTemporaryFolder, kCacheFolder, kCacheFile };

struct UnsafeCase {
  const char* name;
  bool needsRoot;       // only root can give a file to another user
  bool staleFile;       // a cache file with kOld is reachable at the cache path
  Refused refused;      // what the reason names
  const char* problem;  // and what it says of it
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

  const std::string refused = c.refused == Refused::kTemporaryFolder ? "temporary folder " + Folder()
                              : c.refused == Refused::kCacheFolder   ? "cache folder " + Folder() + "ZUVSoftware"
                                                                     : "cache file " + CacheFile();
  EXPECT_EQ(ReasonOfError5001([&] { host.Init(false); }), refused + " " + c.problem);

  EXPECT_FALSE(host.IsLoaded());
  EXPECT_TRUE(environment->Messages().empty());
  EXPECT_EQ(environment->Calls("ReplaceCacheFile"), 0);
  EXPECT_EQ(environment->Calls("LoadCacheFile"), 0);
  if (c.staleFile) {
    EXPECT_EQ(ReadFileBytes(CacheFile()), kOld);
  } else {
    EXPECT_FALSE(std::filesystem::exists(CacheFile()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    CacheFiles, UnsafeCache,
    ::testing::Values(
        UnsafeCase{"FolderWritableByGroup", false, true, Refused::kCacheFolder, "is writable by group or others",
                   [](const CachePaths& paths) {
                     PlaceStaleCache(paths);
                     ChangeMode(paths.cacheFolder, 0770);
                   }},
        UnsafeCase{"FolderWritableByOthers", false, true, Refused::kCacheFolder, "is writable by group or others",
                   [](const CachePaths& paths) {
                     PlaceStaleCache(paths);
                     ChangeMode(paths.cacheFolder, 0702);
                   }},
        UnsafeCase{"EmptyFolderWritableByGroup", false, false, Refused::kCacheFolder, "is writable by group or others",
                   [](const CachePaths& paths) {
                     std::filesystem::create_directory(paths.cacheFolder);
                     ChangeMode(paths.cacheFolder, 0770);
                   }},
        UnsafeCase{"FolderIsALink", false, true, Refused::kCacheFolder, "is a symbolic link",
                   [](const CachePaths& paths) {
                     PlaceStaleCache(CachePaths{paths.folder, paths.folder + "elsewhere/",
                                                paths.folder + "elsewhere/zuvstring110.zuv"});
                     std::filesystem::create_directory_symlink(paths.folder + "elsewhere",
                                                               paths.folder + "ZUVSoftware");
                   }},
        UnsafeCase{"FileIsALink", false, true, Refused::kCacheFile, "is a symbolic link",
                   [](const CachePaths& paths) {
                     std::filesystem::create_directory(paths.cacheFolder);
                     WriteFileBytes(paths.folder + "elsewhere", kOld);
                     std::filesystem::create_symlink(paths.folder + "elsewhere", paths.cacheFile);
                   }},
        UnsafeCase{"FileWritableByGroup", false, true, Refused::kCacheFile, "is writable by group or others",
                   [](const CachePaths& paths) {
                     PlaceStaleCache(paths);
                     ChangeMode(paths.cacheFile, 0660);
                   }},
        UnsafeCase{"FileWritableByOthers", false, true, Refused::kCacheFile, "is writable by group or others",
                   [](const CachePaths& paths) {
                     PlaceStaleCache(paths);
                     ChangeMode(paths.cacheFile, 0606);
                   }},
        UnsafeCase{"TemporaryFolderWritableByOthersWithoutStickyBit", false, true, Refused::kTemporaryFolder,
                   "is writable by group or others and has no sticky bit",
                   [](const CachePaths& paths) {
                     PlaceStaleCache(paths);
                     ChangeMode(paths.folder, 0777);
                   }},
        UnsafeCase{"TemporaryFolderWritableByGroupWithoutStickyBit", false, false, Refused::kTemporaryFolder,
                   "is writable by group or others and has no sticky bit",
                   [](const CachePaths& paths) { ChangeMode(paths.folder, 0770); }},
        UnsafeCase{"TemporaryFolderOwnedByAnotherUser", true, true, Refused::kTemporaryFolder,
                   "is owned by another user",
                   [](const CachePaths& paths) {
                     PlaceStaleCache(paths);
                     GiveAway(paths.folder);
                   }},
        UnsafeCase{"FolderOwnedByAnotherUser", true, true, Refused::kCacheFolder, "is owned by another user",
                   [](const CachePaths& paths) {
                     PlaceStaleCache(paths);
                     GiveAway(paths.cacheFolder);
                   }},
        UnsafeCase{"FileOwnedByAnotherUser", true, true, Refused::kCacheFile, "is owned by another user",
                   [](const CachePaths& paths) {
                     PlaceStaleCache(paths);
                     GiveAway(paths.cacheFile);
                   }}),
    zuv::testing::CaseName());

// "abc" compressed through the host's call bridge, as the control does it.
Bytes CompressAbc(modClass& host) {
  Bytes source = {'a', 'b', 'c'};
  Bytes packed(26, 0x20);
  Bytes blanks(4, ' ');
  host.CallWindowLONG("stringcompresslen", 3, 0, 0);
  host.CallWindowExt("stringcompress", source, packed, blanks);
  const std::int32_t length = host.CallWindowLONG("stringcompresslen2", 3, 0, 0);
  if (length < 0 || static_cast<std::size_t>(length) > packed.size()) return {};
  return Bytes(packed.begin(), packed.begin() + length);
}

// Someone who can write the temporary folder's parent swaps in a temporary folder of
// their own, whose cache file is their library, at one moment of the host's work.
class SwappingEnvironment : public TestEnvironment {
 public:
  enum class Moment { kAfterTheFolderCheck, kBeforeTheLoad };
  SwappingEnvironment(std::string parent, Moment moment)
      : TestEnvironment(parent + "temp/", EngineImage()), parent_(std::move(parent)), moment_(moment) {}

  platform::CacheFolder OpenCacheFolder(const std::string& parent, const std::string& name) override {
    platform::CacheFolder folder = TestEnvironment::OpenCacheFolder(parent, name);
    if (moment_ == Moment::kAfterTheFolderCheck) Swap();
    return folder;
  }
  platform::DynamicLibrary LoadCacheFile(const platform::CacheFile& file) override {
    if (moment_ == Moment::kBeforeTheLoad) Swap();
    return TestEnvironment::LoadCacheFile(file);
  }

 private:
  void Swap() {
    if (swapped_) return;
    swapped_ = true;
    std::filesystem::rename(parent_ + "temp", parent_ + "checked");
    std::filesystem::rename(parent_ + "theirs", parent_ + "temp");
  }
  std::string parent_;
  Moment moment_;
  bool swapped_ = false;
};

// What the host checked is what it loads: their library never runs in this process.
TEST_F(CacheFiles, TemporaryFolderSwappedDuringInitDoesNotChangeWhatIsLoaded) {
  using Moment = SwappingEnvironment::Moment;
  for (const Moment moment : {Moment::kAfterTheFolderCheck, Moment::kBeforeTheLoad}) {
    SCOPED_TRACE(moment == Moment::kBeforeTheLoad ? "before the load" : "after the folder check");
    const std::string parent = Folder() + (moment == Moment::kBeforeTheLoad ? "load/" : "check/");
    for (const char* temporary : {"temp", "theirs"}) {
      std::filesystem::create_directories(parent + temporary + "/ZUVSoftware");
      ChangeMode(parent + temporary + "/ZUVSoftware", 0700);
    }
    WriteFileBytes(parent + "temp/ZUVSoftware/zuvstring110.zuv", EngineImage());
    WriteFileBytes(parent + "theirs/ZUVSoftware/zuvstring110.zuv", RecordingEngineImage());
    auto environment = std::make_shared<SwappingEnvironment>(parent, moment);
    modClass host(environment);

    try {
      host.Init(false);
    } catch (const zuv::ControlError&) {
      // refusing is sound too: what matters is what runs
    }

    EXPECT_FALSE(IsMapped(parent + "temp/ZUVSoftware/zuvstring110.zuv")) << "their library was loaded";
    if (host.IsLoaded()) {
      EXPECT_EQ(CompressAbc(host), AbcStream());
    }
  }
}

// The loader is handed each cache file through its descriptor; the engine stays loaded
// for good, and a later cache file must still be the library that runs, even when its
// descriptor gets the number the engine's had.
TEST_F(CacheFiles, EachCacheFileLoadedIsTheLibraryThatRuns) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    {
      modClass engine(
          std::make_shared<TestEnvironment>(Folder() + "engine" + std::to_string(round) + "/", EngineImage()));
      engine.Init(false);
      ASSERT_TRUE(engine.IsLoaded());
      EXPECT_EQ(CompressAbc(engine), AbcStream());
      engine.Deinit();
    }
    modClass recording(std::make_shared<TestEnvironment>(Folder() + "recording" + std::to_string(round) + "/",
                                                         RecordingEngineImage()));
    recording.Init(false);
    ASSERT_TRUE(recording.IsLoaded());
    EXPECT_EQ(recording.CallWindowLONG("destlen", 1, 2, 3), 3) << "the recording engine answers its third number";
  }
}

// Sets or clears the immutable attribute (root only, and only where the file system has it).
bool SetImmutable(const std::string& path, bool immutable) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
}

struct Unchangeable {
  const char* name;
  bool asRoot;       // the case needs root (to set the attribute) or a user (whom modes bind)
  bool folderLevel;  // the folder, not the file, is what cannot change
};

void PrintTo(const Unchangeable& c, std::ostream* out) { *out << c.name; }

class UnchangeableCacheFile : public HostTest, public ::testing::WithParamInterface<Unchangeable> {};

// A truncated engine that cannot be rewritten is never loaded (the loader would crash the
// process): the box says the engine could not be loaded, and Init raises 5001.
TEST_P(UnchangeableCacheFile, HoldingATruncatedEngineIsNotLoaded) {
  const Unchangeable& c = GetParam();
  if (c.asRoot != (geteuid() == 0)) GTEST_SKIP() << (c.asRoot ? "needs root" : "root ignores modes");
  const Bytes& image = EngineImage();
  const Bytes truncated(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(image.size() / 2));
  PlaceCacheFile(truncated);
  const std::string locked = c.folderLevel ? CacheFolder() : CacheFile();
  if (c.asRoot) {
    if (!SetImmutable(locked, true)) GTEST_SKIP() << "this file system has no immutable attribute";
  } else {
    ChangeMode(CacheFolder(), 0500);
  }
  auto environment = MakeEnvironment(image);
  modClass host(environment);

  const std::string reason = ReasonOfError5001([&] { host.Init(false); });
  if (c.asRoot) SetImmutable(locked, false);
  EXPECT_EQ(reason.rfind("cannot write cache file " + CacheFile() + ": ", 0), 0u) << reason;
  ChangeMode(CacheFolder(), 0700);

  EXPECT_FALSE(host.IsLoaded());
  EXPECT_EQ(environment->Calls("LoadCacheFile"), 0);
  EXPECT_EQ(environment->Messages(), std::vector<std::string>{"error loading the dll"});
  EXPECT_EQ(ReadFileBytes(CacheFile()), truncated);
  EXPECT_EQ(FolderEntries(CacheFolder()), std::vector<std::string>{"zuvstring110.zuv"});
}

INSTANTIATE_TEST_SUITE_P(CacheFiles, UnchangeableCacheFile,
                         ::testing::Values(Unchangeable{"ReadOnlyFolder", false, true},
                                           Unchangeable{"ImmutableFolder", true, true},
                                           Unchangeable{"ImmutableFile", true, false}),
                         [](const ::testing::TestParamInfo<Unchangeable>& row) { return row.param.name; });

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
