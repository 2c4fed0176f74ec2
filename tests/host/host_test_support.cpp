#include "host_test_support.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/file_system.h"
#include "platform/resources.h"
#include "zuv/build_settings.h"
#include "zuv/control_error.h"

namespace zuv_host_test {
namespace {

std::string Separator() { return std::string(1, platform::PathSeparator()); }

std::filesystem::path MakeUniqueFolder() {
  std::random_device random;
  for (;;) {
    const auto candidate = std::filesystem::temp_directory_path() / ("zuv-host-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) return candidate;
  }
}

}  // namespace

Bytes ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << path;
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file) << path;
}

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

const Bytes& AbcStream() {
  static const Bytes stream = {0x78, 0x9C, 0x4B, 0x4C, 0x4A, 0x06, 0x00, 0x02, 0x4D, 0x01, 0x27};
  return stream;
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

int TestEnvironment::Calls(const std::string& service) const {
  const auto found = calls_.find(service);
  return found == calls_.end() ? 0 : found->second;
}

int TestEnvironment::TotalCalls() const {
  int total = 0;
  for (const auto& [service, count] : calls_) total += count;
  return total;
}

std::optional<Bytes> TestEnvironment::ReadResource(std::uint16_t type, std::uint16_t id) {
  Count("ReadResource");
  if (type == platform::kRawDataResource && id == zuv::host::kEngineImageId) return image;
  return std::nullopt;
}

void TestEnvironment::ShowMessage(const std::string& caption, const std::string& text) {
  captions.push_back(caption);
  messages.push_back(text);
}

std::uint32_t TestEnvironment::GetTemporaryFolder(std::uint32_t length, char* buffer) {
  Count("GetTemporaryFolder");
  lengthTold = length;
  if (!temporaryFolder) return HostEnvironment::GetTemporaryFolder(length, buffer);
  if (temporaryFolder->size() > length) return 0;
  std::memcpy(buffer, temporaryFolder->data(), temporaryFolder->size());
  return static_cast<std::uint32_t>(temporaryFolder->size());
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

platform::DynamicLibrary TestEnvironment::LoadEngineLibrary(const std::string& path) {
  Count("LoadEngineLibrary");
  return HostEnvironment::LoadEngineLibrary(path);
}

void HostTest::SetUp() { folder_ = MakeUniqueFolder(); }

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
