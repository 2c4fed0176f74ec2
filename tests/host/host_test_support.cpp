#include "host_test_support.h"

#include <cstring>

#include "platform/file_system.h"
#include "platform/resources.h"
#include "zuv/build_settings.h"
#include "zuv/control_error.h"

namespace zuv_host_test {
namespace {

std::string Separator() { return std::string(1, platform::PathSeparator()); }

}  // namespace

const Bytes& EngineImage() {
  static const Bytes image = ReadFileBytes(ZUV_TEST_ENGINE_FILE);
  return image;
}

const Bytes& NoInterfaceImage() {
  static const Bytes image = ReadFileBytes(ZUV_TEST_NO_INTERFACE_FILE);
  return image;
}

const Bytes& RecordingEngineImage() {
  static const Bytes image = ReadFileBytes(ZUV_TEST_RECORDING_ENGINE_FILE);
  return image;
}

void ExpectEngineUnavailable(const std::function<void()>& action) {
  try {
    action();
    ADD_FAILURE() << "no error";
  } catch (const zuv::ControlError& error) {
    EXPECT_EQ(error.Number(), 5001);
    EXPECT_EQ(error.Description(), std::string("Unexpected error , please contact the developer ") + zuv::kContactEmail);
  }
}

std::string ReasonOfError5001(const std::function<void()>& action) {
  std::string reason = "(no error)";
  ExpectEngineUnavailable([&] {
    try {
      action();
    } catch (const zuv::ControlError& error) {
      reason = error.Reason();
      throw;
    }
  });
  return reason;
}

int TestEnvironment::Calls(const std::string& service) const {
  const auto found = calls_.find(service);
  return found == calls_.end() ? 0 : found->second;
}

int TestEnvironment::TotalCalls() const {
  int total = 0;
  for (const auto& [service, count] : calls_) total += count;
  return total;
}

std::optional<Bytes> TestEnvironment::FindOwnResource(std::uint16_t type, std::uint16_t id) {
  Count("FindOwnResource");
  if (type == platform::kRawDataResource && id == zuv::host::kEngineImageId) return image;
  return std::nullopt;
}

void TestEnvironment::ShowMessageBox(const std::string& caption, const std::string& text) {
  captions.push_back(caption);
  messages.push_back(text);
}

std::optional<std::string> TestEnvironment::GetTemporaryFolder(std::uint32_t longest) {
  Count("GetTemporaryFolder");
  lengthTold = longest;
  if (!temporaryFolder) return HostEnvironment::GetTemporaryFolder(longest);
  if (temporaryFolder->empty() || temporaryFolder->size() > longest) return std::nullopt;
  return temporaryFolder;
}

bool TestEnvironment::CreateFolder(const std::string& path) {
  Count("CreateFolder");
  foldersCreated.push_back(path);
  return HostEnvironment::CreateFolder(path);
}

bool TestEnvironment::FolderExists(const std::string& path) {
  Count("FolderExists");
  return HostEnvironment::FolderExists(path);
}

platform::CacheFolder TestEnvironment::OpenCacheFolder(const std::string& parent, const std::string& name) {
  Count("OpenCacheFolder");
  return HostEnvironment::OpenCacheFolder(parent, name);
}

std::optional<platform::CacheFile> TestEnvironment::OpenCacheFile(const platform::CacheFolder& folder,
                                                                  const std::string& name) {
  Count("OpenCacheFile");
  return HostEnvironment::OpenCacheFile(folder, name);
}

Bytes TestEnvironment::ReadCacheFile(const platform::CacheFile& file) {
  Count("ReadCacheFile");
  return HostEnvironment::ReadCacheFile(file);
}

platform::CacheFile TestEnvironment::ReplaceCacheFile(const platform::CacheFolder& folder, const std::string& name,
                                                      std::span<const std::uint8_t> bytes) {
  Count("ReplaceCacheFile");
  return HostEnvironment::ReplaceCacheFile(folder, name, bytes);
}

platform::DynamicLibrary TestEnvironment::LoadCacheFile(const platform::CacheFile& file) {
  Count("LoadCacheFile");
  return HostEnvironment::LoadCacheFile(file);
}

void HostTest::SetUp() { folder_ = zuv::testing::MakeUniqueFolder("zuv-host-test-"); }

void HostTest::TearDown() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string HostTest::Folder() const { return folder_.string() + Separator(); }
std::string HostTest::CacheFolder() const { return Folder() + zuv::host::kCacheFolderName + Separator(); }
std::string HostTest::CacheFile() const { return CacheFolder() + zuv::host::kCacheFileName; }

std::shared_ptr<TestEnvironment> HostTest::MakeEnvironment(std::optional<Bytes> image) const {
  return std::make_shared<TestEnvironment>(Folder(), std::move(image));
}

void HostTest::PlaceCacheFile(const Bytes& bytes) const {
  std::filesystem::create_directories(CacheFolder());
  WriteFileBytes(CacheFile(), bytes);
}

}  // namespace zuv_host_test
