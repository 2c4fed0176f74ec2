#include "tests/support/test_environment.h"

#include <filesystem>

#include "platform/file_system.h"
#include "platform/resources.h"

namespace zuv::testing {

// The copy is made before the lock is released, so a caller can walk it while other threads add
// messages.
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
  // Looking up with operator[] would insert an entry, which a const map does not allow; a service
  // not called yet counts as 0.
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
  // image_ is const, so it is read without the lock. A request for another resource is counted
  // too.
  if (type == platform::kRawDataResource && id == zuv::host::kEngineImageId) return image_;
  return std::nullopt;
}

void TestEnvironment::ShowMessageBox(const std::string& caption, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Both lists grow under one lock, so a caption and its text share the same index. Message boxes
  // are not counted as calls.
  captions_.push_back(caption);
  messages_.push_back(text);
}

std::optional<std::string> TestEnvironment::GetTemporaryFolder(std::uint32_t longest) {
  Count("GetTemporaryFolder");
  {
    // The inner block releases the mutex before the real service runs. A later call overwrites the
    // length.
    std::lock_guard<std::mutex> lock(mutex_);
    lengthTold_ = longest;
  }
  if (!temporary_) return HostEnvironment::GetTemporaryFolder(longest);
  // A preset folder of exactly longest characters still fits: "C:\T\" has 5, so it is returned for
  // 5 and refused for 4.
  if (temporary_->empty() || temporary_->size() > longest) return std::nullopt;
  return temporary_;
}

bool TestEnvironment::CreateFolder(const std::string& path) {
  Count("CreateFolder");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before the attempt, so a path whose creation fails is listed as well.
    foldersCreated_.push_back(path);
  }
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

std::uint64_t TestEnvironment::CacheFileLength(const platform::CacheFile& file) {
  Count("CacheFileLength");
  return HostEnvironment::CacheFileLength(file);
}

TestEnvironment::Bytes TestEnvironment::ReadCacheFile(const platform::CacheFile& file) {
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

std::string EnvironmentTest::CacheFolder() const {
  return Folder() + zuv::host::kCacheFolderName + platform::PathSeparator();
}

std::string EnvironmentTest::CacheFile() const { return CacheFolder() + zuv::host::kCacheFileName; }

std::shared_ptr<TestEnvironment> EnvironmentTest::MakeEnvironment(std::optional<TestEnvironment::Bytes> image) const {
  return std::make_shared<TestEnvironment>(Folder(), std::move(image));
}

void EnvironmentTest::PlaceCacheFile(const TestEnvironment::Bytes& bytes) const {
  // An existing folder is no error here, so a test can place the file repeatedly.
  std::filesystem::create_directories(CacheFolder());
  WriteFileBytes(CacheFile(), bytes);
}

}  // namespace zuv::testing
