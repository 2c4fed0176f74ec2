#include "test_environment.h"

#include <filesystem>

#include "modClass.h"
#include "platform/file_system.h"
#include "platform/resources.h"

namespace zuv::testing {

std::vector<std::string> TestEnvironment::Messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

std::vector<std::string> TestEnvironment::Captions() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return captions_;
}

std::size_t TestEnvironment::MessageCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_.size();
}

void TestEnvironment::ForgetMessages() {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.clear();
  captions_.clear();
}

std::vector<std::string> TestEnvironment::FoldersCreated() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return foldersCreated_;
}

std::uint32_t TestEnvironment::LengthTold() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lengthTold_;
}

int TestEnvironment::Calls(const std::string& service) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = calls_.find(service);
  return found == calls_.end() ? 0 : found->second;
}

int TestEnvironment::TotalCalls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  int total = 0;
  for (const auto& [service, count] : calls_) total += count;
  return total;
}

void TestEnvironment::ForgetCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
}

void TestEnvironment::Count(const char* service) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++calls_[service];
}

std::optional<TestEnvironment::Bytes> TestEnvironment::FindOwnResource(std::uint16_t type, std::uint16_t id) {
  Count("FindOwnResource");
  if (type == platform::kRawDataResource && id == zuv::host::kEngineImageId) return image_;
  return std::nullopt;
}

void TestEnvironment::ShowMessageBox(const std::string& caption, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  captions_.push_back(caption);
  messages_.push_back(text);
}

std::optional<std::string> TestEnvironment::GetTemporaryFolder(std::uint32_t longest) {
  Count("GetTemporaryFolder");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lengthTold_ = longest;
  }
  if (!temporary_) return HostEnvironment::GetTemporaryFolder(longest);
  if (temporary_->empty() || temporary_->size() > longest) return std::nullopt;
  return temporary_;
}

bool TestEnvironment::CreateFolder(const std::string& path) {
  Count("CreateFolder");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    foldersCreated_.push_back(path);
  }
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

std::optional<TestEnvironment::Bytes> TestEnvironment::ReadWholeFile(const std::string& path) {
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

std::string EnvironmentTest::CacheFolder() const {
  return Folder() + zuv::host::kCacheFolderName + platform::PathSeparator();
}

std::string EnvironmentTest::CacheFile() const { return CacheFolder() + zuv::host::kCacheFileName; }

std::shared_ptr<TestEnvironment> EnvironmentTest::MakeEnvironment(std::optional<TestEnvironment::Bytes> image) const {
  return std::make_shared<TestEnvironment>(Folder(), std::move(image));
}

void EnvironmentTest::PlaceCacheFile(const TestEnvironment::Bytes& bytes) const {
  std::filesystem::create_directories(CacheFolder());
  WriteFileBytes(CacheFile(), bytes);
}

}  // namespace zuv::testing
