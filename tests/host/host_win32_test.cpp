// The engine host with the real Windows services: the temporary folder of GetTempPathA
// (a folder of the test's own, named by TMP and TEMP), the cache folder and file made with
// CreateDirectoryA and the file functions, the library loaded with LoadLibraryA, and real
// message boxes, which a watcher reads and closes. Only the engine image is the test's.
#include <gtest/gtest.h>
#include <windows.h>
// <windows.h> names ReplaceFileA this way; the engine host's own ReplaceFile is meant here.
#undef ReplaceFile

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/host_environment.h"
#include "host/modClass.h"
#include "platform/dynamic_library.h"
#include "platform/resources.h"
#include "tests/support/case_name.h"
#include "tests/support/engine_image.h"
#include "tests/support/engine_unavailable.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/test_files.h"
#include "tests/win32/message_box_watcher.h"
#include "tests/win32/owned_handle.h"
#include "tests/win32/program_folder.h"
#include "zuv/build_settings.h"

namespace zuv::win32_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using zuv::host::modClass;
using zuv::testing::AbcStream;
using zuv::testing::EngineImage;
using zuv::testing::FolderEntries;
using zuv::testing::kCacheFileName;
using zuv::testing::ReadFileBytes;
using zuv::testing::WriteFileBytes;

constexpr char kLoadFailed[] = "error loading the dll";
constexpr char kEntryMissing[] = "error locating the interface1 function ";
constexpr DWORD kHolderWaitMilliseconds = 10000;

const Bytes& NoInterfaceImage() {
  static const Bytes image = ReadFileBytes(ProgramFolder() + ZUV_TEST_NO_INTERFACE_NAME);
  return image;
}

const Bytes& RecordingEngineImage() {
  static const Bytes image = ReadFileBytes(ProgramFolder() + ZUV_TEST_RECORDING_ENGINE_NAME);
  return image;
}

const Bytes& NotALibraryImage() {
  static const Bytes image = {'n', 'o', ' ', 'l', 'i', 'b', 'r', 'a', 'r', 'y'};
  return image;
}

// What GetTempPathA answers now.
std::string SystemTemporaryFolder() {
  char buffer[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof buffer, buffer);
  return std::string(buffer, length < sizeof buffer ? length : 0);
}

std::optional<FILETIME> LastWriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return data.ftLastWriteTime;
}

bool SameTime(const FILETIME& a, const FILETIME& b) { return CompareFileTime(&a, &b) == 0; }

// A last-write time long past: a file written by Init gets a new one.
FILETIME LongAgo() {
  SYSTEMTIME day{};
  day.wYear = 2001;
  day.wMonth = 2;
  day.wDay = 3;
  FILETIME time{};
  SystemTimeToFileTime(&day, &time);
  return time;
}

void SetLastWriteTime(const std::string& path, const FILETIME& time) {
  const OwnedHandle file(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file.IsValid()) << path;
  ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &time));
}

// "abc" compressed through the host's call bridge, as the control does it.
Bytes CompressAbc(modClass& host) {
  Bytes source = {'a', 'b', 'c'};
  Bytes packed(2 * 3 + 20, 0x20);
  Bytes blanks(4, ' ');
  host.CallWindowLONG("stringcompresslen", 3, 0, 0);
  host.CallWindowExt("stringcompress", source, packed, blanks);
  const std::int32_t length = host.CallWindowLONG("stringcompresslen2", 3, 0, 0);
  if (length < 0 || static_cast<std::size_t>(length) > packed.size()) return {};
  return Bytes(packed.begin(), packed.begin() + length);
}

// The real services; only the engine image (resource 10, id 1) is given.
class GivenImage : public zuv::host::HostEnvironment {
 public:
  explicit GivenImage(Bytes image) : image_(std::move(image)) {}
  std::optional<Bytes> FindOwnResource(std::uint16_t type, std::uint16_t id) override {
    if (type == platform::kRawDataResource && id == zuv::host::kEngineImageId) return image_;
    return std::nullopt;
  }

 private:
  Bytes image_;
};

std::shared_ptr<GivenImage> Image(const Bytes& image) { return std::make_shared<GivenImage>(image); }

// Each test has a temporary folder of its own, not made yet: TMP and TEMP name it (without
// its final backslash) while the test runs, so GetTempPathA answers it. Message boxes with
// the application's title are read and closed by the watcher.
class RealHost : public ::testing::Test {
 protected:
  void PointTemporaryFolderAt(const std::string& folder) {
    tmp_.emplace("TMP", folder);
    temp_.emplace("TEMP", folder);
  }
  void SetUp() override { PointTemporaryFolderAt(scratch_.File("temp")); }

  std::string Temporary() const { return scratch_.File("temp") + "\\"; }
  std::string CacheFolder() const { return Temporary() + "ZUVSoftware\\"; }
  std::string CacheFile() const { return CacheFolder() + kCacheFileName; }
  // The cache folder and a cache file with these bytes, as an earlier run left them.
  void PlaceCacheFile(const Bytes& bytes) const {
    CreateDirectoryA(Temporary().c_str(), nullptr);
    CreateDirectoryA(CacheFolder().c_str(), nullptr);
    WriteFileBytes(CacheFile(), bytes);
  }

  const TemporaryFolder scratch_;  // made before TMP changes, under the prefix's own folder
  MessageBoxWatcher boxes_{zuv::kApplicationTitle};

 private:
  std::optional<zuv::testing::ScopedVariable> tmp_;
  std::optional<zuv::testing::ScopedVariable> temp_;
};

TEST(WindowsSession, AnsiCodePageIsWindows1252) {
  ASSERT_EQ(GetACP(), 1252u) << "the Windows tests need the ANSI code page Windows-1252: scripts/wine-env.sh "
                                "chooses it through the locale (LC_ALL, or ZUV_WINE_LOCALE)";
}

// Message boxes are shown on the prefix's X server and closed by the watcher: its own
// caption's are counted, every other is closed too.
TEST(WindowsSession, MessageBoxesAreShownAndClosedByTheWatcher) {
  MessageBoxWatcher watcher("zuv watcher check");
  ASSERT_EQ(MessageBoxA(nullptr, "a text that ends with a blank ", "zuv watcher check", MB_OK), IDOK)
      << "no message box could be shown: the tests need DISPLAY (scripts/wine-prefix.sh starts Xvfb)";
  EXPECT_EQ(MessageBoxA(nullptr, "other", "another caption", MB_OK), IDOK);

  EXPECT_EQ(watcher.Texts(), std::vector<std::string>{"a text that ends with a blank "});
  const std::vector<ShownBox> unexpected = watcher.Unexpected();
  ASSERT_EQ(unexpected.size(), 1u);
  EXPECT_EQ(unexpected[0].caption, "another caption");
  EXPECT_EQ(unexpected[0].text, "other");
}

TEST_F(RealHost, FirstInitCachesTheImageUnderTheSystemTemporaryFolder) {
  modClass host(Image(EngineImage()));
  EXPECT_EQ(SystemTemporaryFolder(), Temporary());
  EXPECT_EQ(host.GetTempPathString(), SystemTemporaryFolder());
  ASSERT_EQ(GetFileAttributesA(Temporary().c_str()), INVALID_FILE_ATTRIBUTES);

  host.Init(false);

  EXPECT_TRUE(host.IsLoaded());
  EXPECT_EQ(host.CachePath(), CacheFile());
  EXPECT_EQ(ReadFileBytes(host.CachePath()), EngineImage());
  EXPECT_EQ(FolderEntries(CacheFolder()), std::vector<std::string>{kCacheFileName});
  EXPECT_EQ(CompressAbc(host), AbcStream());
  EXPECT_EQ(boxes_.Count(), 0u);
}

struct EarlierCacheFile {
  const char* name;
  Bytes (*make)(const Bytes& image);
  bool rewritten;
};

void PrintTo(const EarlierCacheFile& c, std::ostream* out) { *out << c.name; }

class EarlierCache : public RealHost, public ::testing::WithParamInterface<EarlierCacheFile> {};

// A cache file that differs from the image is replaced by a new file (new write time);
// an identical one is not written at all.
TEST_P(EarlierCache, EndsAsTheImageAndIsLoaded) {
  PlaceCacheFile(GetParam().make(EngineImage()));
  SetLastWriteTime(CacheFile(), LongAgo());
  modClass host(Image(EngineImage()));

  host.Init(false);

  EXPECT_TRUE(host.IsLoaded());
  EXPECT_EQ(ReadFileBytes(CacheFile()), EngineImage());
  const auto written = LastWriteTime(CacheFile());
  ASSERT_TRUE(written);
  EXPECT_EQ(!SameTime(*written, LongAgo()), GetParam().rewritten);
  EXPECT_EQ(FolderEntries(CacheFolder()), std::vector<std::string>{kCacheFileName});
  EXPECT_EQ(CompressAbc(host), AbcStream());
  EXPECT_EQ(boxes_.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    RealHost, EarlierCache,
    ::testing::Values(EarlierCacheFile{"Identical", [](const Bytes& image) { return image; }, false},
                      EarlierCacheFile{"OneByteChanged",
                                       [](const Bytes& image) {
                                         Bytes stale = image;
                                         stale[stale.size() / 2] ^= 0x5A;
                                         return stale;
                                       },
                                       true},
                      EarlierCacheFile{"BytesRemoved",
                                       [](const Bytes& image) { return Bytes(image.begin(), image.end() - 100); },
                                       true}),
    zuv::testing::CaseName());

struct LoadFailure {
  const char* name;
  const Bytes& (*image)();
  const char* text;
};

void PrintTo(const LoadFailure& c, std::ostream* out) { *out << c.name; }

class FailedLoad : public RealHost, public ::testing::WithParamInterface<LoadFailure> {};

// One real box per Init, and one per bridge call, each with the application's title;
// nothing else goes wrong and every bridge call answers 0.
TEST_P(FailedLoad, ShowsOneBoxPerInitAndPerBridgeCall) {
  const std::string text = GetParam().text;
  modClass host(Image(GetParam().image()));

  host.Init(false);
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{text});
  EXPECT_FALSE(host.IsLoaded());
  host.Init(false);
  EXPECT_EQ(boxes_.Count(), 2u);
  EXPECT_FALSE(host.IsLoaded());

  EXPECT_EQ(host.CallWindowLONG("stringcompresslen", 3, 0, 0), 0);
  EXPECT_EQ(boxes_.Count(), 3u);
  Bytes source = {'a', 'b', 'c'};
  Bytes packed(26, 0x20);
  Bytes blanks(4, ' ');
  EXPECT_EQ(host.CallWindowExt("stringcompress", source, packed, blanks), 0);
  EXPECT_EQ(boxes_.Count(), 4u);
  EXPECT_EQ(packed, Bytes(26, 0x20));
  EXPECT_EQ(host.CallWindowLONG("stringcompresslen2", 3, 0, 0), 0);

  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>(5, text));
  EXPECT_TRUE(boxes_.Unexpected().empty());
}

INSTANTIATE_TEST_SUITE_P(RealHost, FailedLoad,
                         ::testing::Values(LoadFailure{"LibraryWithoutInterface1", NoInterfaceImage, kEntryMissing},
                                           LoadFailure{"NotALibrary", NotALibraryImage, kLoadFailed}),
                         zuv::testing::CaseName());

// A drive letter that names no drive in this session.
std::string MissingDrive() {
  const DWORD drives = GetLogicalDrives();
  for (char letter = 'Y'; letter > 'C'; --letter) {
    if ((drives & (1u << (letter - 'A'))) == 0) return std::string(1, letter) + ":\\";
  }
  return {};
}

// Error 5001 with the contact text; the folder message is never shown, nor any box.
TEST_F(RealHost, CacheFolderThatCannotBeCreatedIsError5001) {
  WriteFileBytes(scratch_.File("plain"), {'x'});
  const std::string drive = MissingDrive();
  ASSERT_FALSE(drive.empty());
  for (const std::string& temporary : {scratch_.File("plain") + "\\below", drive + "zuv"}) {
    SCOPED_TRACE(temporary);
    PointTemporaryFolderAt(temporary);
    modClass host(Image(EngineImage()));
    ASSERT_EQ(host.GetTempPathString(), temporary + "\\");

    zuv::testing::ExpectEngineUnavailable([&] { host.Init(false); });

    EXPECT_FALSE(host.IsLoaded());
    EXPECT_EQ(GetFileAttributesA((temporary + "\\ZUVSoftware").c_str()), INVALID_FILE_ATTRIBUTES);
  }
  EXPECT_EQ(boxes_.Count(), 0u);
  EXPECT_TRUE(boxes_.Unexpected().empty());
}

// Keeps a file in use the way another program can, for as long as it lives.
class FileInUse {
 public:
  virtual ~FileInUse() = default;
  virtual bool Holds() const = 0;
};

// Open, allowing others to read it but neither to write nor to delete it.
class OpenWithoutSharing : public FileInUse {
 public:
  explicit OpenWithoutSharing(const std::string& path)
      : file_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr)) {}
  bool Holds() const override { return file_.IsValid(); }

 private:
  OwnedHandle file_;
};

OwnedHandle InheritableEvent() {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return OwnedHandle(CreateEventA(&inherit, TRUE, FALSE, nullptr));
}

std::string HandleText(const OwnedHandle& handle) {
  return std::to_string(reinterpret_cast<std::uintptr_t>(handle.get()));
}

// Loaded as a library by library_holder.exe, a second process.
class LoadedElsewhere : public FileInUse {
 public:
  explicit LoadedElsewhere(const std::string& path) : ready_(InheritableEvent()), release_(InheritableEvent()) {
    const std::string program = ProgramFolder() + "library_holder.exe";
    std::string commandLine = "\"" + program + "\" \"" + path + "\" " + HandleText(ready_) + " " + HandleText(release_);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &started)) {
      return;
    }
    CloseHandle(started.hThread);
    process_ = std::make_unique<OwnedHandle>(started.hProcess);
    const HANDLE either[] = {ready_.get(), process_->get()};
    loaded_ = WaitForMultipleObjects(2, either, FALSE, kHolderWaitMilliseconds) == WAIT_OBJECT_0;
  }
  ~LoadedElsewhere() override {
    SetEvent(release_.get());
    if (process_ && WaitForSingleObject(process_->get(), kHolderWaitMilliseconds) != WAIT_OBJECT_0) {
      TerminateProcess(process_->get(), 1);
      WaitForSingleObject(process_->get(), kHolderWaitMilliseconds);
    }
  }
  bool Holds() const override { return loaded_; }

 private:
  OwnedHandle ready_;
  OwnedHandle release_;
  std::unique_ptr<OwnedHandle> process_;
  bool loaded_ = false;
};

struct InUse {
  const char* name;
  std::unique_ptr<FileInUse> (*hold)(const std::string& path);
};

void PrintTo(const InUse& c, std::ostream* out) { *out << c.name; }

class CacheFileInUse : public RealHost, public ::testing::WithParamInterface<InUse> {};

// The cache file holds the real engine and the image is another library: the file cannot
// be replaced while it is in use, and a file that differs from the image is never loaded.
// The box says the engine could not be loaded, Init raises 5001, and the file stays.
TEST_P(CacheFileInUse, DiffersAndIsNeitherReplacedNorLoaded) {
  PlaceCacheFile(EngineImage());
  const std::unique_ptr<FileInUse> holder = GetParam().hold(CacheFile());
  ASSERT_TRUE(holder->Holds());
  modClass host(Image(RecordingEngineImage()));

  zuv::testing::ExpectEngineUnavailable([&] { host.Init(false); });

  EXPECT_FALSE(host.IsLoaded());
  EXPECT_EQ(ReadFileBytes(CacheFile()), EngineImage());
  EXPECT_EQ(FolderEntries(CacheFolder()), std::vector<std::string>{kCacheFileName});
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{kLoadFailed});
  EXPECT_TRUE(boxes_.Unexpected().empty());
}

INSTANTIATE_TEST_SUITE_P(RealHost, CacheFileInUse,
                         ::testing::Values(InUse{"OpenWithoutWriteOrDeleteSharing",
                                                 [](const std::string& path) -> std::unique_ptr<FileInUse> {
                                                   return std::make_unique<OpenWithoutSharing>(path);
                                                 }},
                                           InUse{"LoadedByAnotherProcess",
                                                 [](const std::string& path) -> std::unique_ptr<FileInUse> {
                                                   return std::make_unique<LoadedElsewhere>(path);
                                                 }}),
                         zuv::testing::CaseName());

// The cache file of the other bitness's engine: a 32-bit and a 64-bit host of one user
// share the cache folder.
#if defined(_WIN64)
constexpr char kOtherBitnessCacheFileName[] = "zuvstring110.zuv";
#else
constexpr char kOtherBitnessCacheFileName[] = "zuvstring110-x64.zuv";
#endif

// While a host of the other bitness has its engine loaded, this host caches and loads its
// own engine in a file of its own, and leaves the other's file as it is.
TEST_F(RealHost, LeavesTheOtherBitnessCacheFileAlone) {
  const std::string other = CacheFolder() + kOtherBitnessCacheFileName;
  CreateDirectoryA(Temporary().c_str(), nullptr);
  CreateDirectoryA(CacheFolder().c_str(), nullptr);
  WriteFileBytes(other, RecordingEngineImage());
  const LoadedElsewhere otherHost(other);
  ASSERT_TRUE(otherHost.Holds());
  modClass host(Image(EngineImage()));

  host.Init(false);

  EXPECT_TRUE(host.IsLoaded());
  EXPECT_EQ(ReadFileBytes(other), RecordingEngineImage());
  EXPECT_EQ(ReadFileBytes(CacheFile()), EngineImage());
  EXPECT_EQ(FolderEntries(CacheFolder()), (std::vector<std::string>{"zuvstring110-x64.zuv", "zuvstring110.zuv"}));
  EXPECT_EQ(CompressAbc(host), AbcStream());
  EXPECT_EQ(boxes_.Count(), 0u);
}

// The module that holds code at address, or nullptr.
HMODULE ModuleAt(const void* address) {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<LPCSTR>(address), &module);
  return module;
}

// The host calls interface1 itself through its function type, with no system function in
// between (a window procedure's dispatcher costs far more than the call): every bridge
// call returns straight into the program that holds the host.
TEST_F(RealHost, BridgeCallsTheEntryDirectly) {
  modClass host(Image(RecordingEngineImage()));
  host.Init(false);
  ASSERT_TRUE(host.IsLoaded());
  platform::DynamicLibrary engine;  // the same loaded instance as the host's
  ASSERT_TRUE(engine.Load(host.CachePath().c_str()));
  using ReturnAddressFn = void* (*)();
  const auto returnAddress = reinterpret_cast<ReturnAddressFn>(engine.Symbol("zuv_test_return_address"));
  ASSERT_NE(returnAddress, nullptr);

  Bytes a(4, 1), b(4, 2), c(4, 3);
  const std::uint8_t source[] = {1};
  std::uint8_t destination[1] = {};
  const struct {
    const char* bridge;
    std::function<void()> call;
  } calls[] = {{"CallWindowLONG", [&] { host.CallWindowLONG("status", 0, 0, 0); }},
               {"CallWindowExt", [&] { host.CallWindowExt("status", a, b, c); }},
               {"CallWindowDirect", [&] { host.CallWindowDirect("status", source, destination); }}};
  for (const auto& call : calls) {
    SCOPED_TRACE(call.bridge);
    call.call();
    EXPECT_EQ(ModuleAt(returnAddress()), GetModuleHandleA(nullptr));
  }
}

}  // namespace
}  // namespace zuv::win32_test
