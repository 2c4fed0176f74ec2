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

const Bytes& NoInterfaceImage() {
  static const Bytes image = ReadFileBytes(ZUV_TEST_NO_INTERFACE_FILE);
  return image;
}

const Bytes& RecordingEngineImage() {
  static const Bytes image = ReadFileBytes(ZUV_TEST_RECORDING_ENGINE_FILE);
  return image;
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

bool TestEnvironment::FileExists(const std::string& path) {
  Count("FileExists");
  return HostEnvironment::FileExists(path);
}

bool TestEnvironment::FolderExists(const std::string& path) {
  Count("FolderExists");
  return HostEnvironment::FolderExists(path);
}

std::optional<Bytes> TestEnvironment::ReadWholeFile(const std::string& path) {
  Count("ReadWholeFile");
  return HostEnvironment::ReadWholeFile(path);
}

bool TestEnvironment::ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  Count("ReplaceFile");
  return HostEnvironment::ReplaceFile(path, bytes);
}

bool TestEnvironment::RemoveFile(const std::string& path) {
  Count("RemoveFile");
  return HostEnvironment::RemoveFile(path);
}

bool TestEnvironment::IsPrivateFolder(const std::string& path) {
  Count("IsPrivateFolder");
  return HostEnvironment::IsPrivateFolder(path);
}

bool TestEnvironment::IsPrivateFile(const std::string& path) {
  Count("IsPrivateFile");
  return HostEnvironment::IsPrivateFile(path);
}

platform::DynamicLibrary TestEnvironment::LoadDynamicLibrary(const std::string& path) {
  Count("LoadDynamicLibrary");
  return HostEnvironment::LoadDynamicLibrary(path);
}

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
