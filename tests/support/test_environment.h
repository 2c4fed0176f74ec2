// The engine host's services as the host and control tests give them: the real ones, each
// call counted, with the engine image, the temporary folder and the message boxes
// replaced; and a fixture whose test folder serves as the temporary folder. For suites
// that link zuv_test_environment.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/host_environment.h"
#include "tests/support/engine_image.h"
#include "tests/support/test_files.h"

namespace zuv::testing {

// Every member may be called from several threads at once.
class TestEnvironment : public zuv::host::HostEnvironment {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // temporary: nullopt for the system's temporary folder, otherwise exactly these
  // characters (an empty text stands for the system's failure to tell one). image: the
  // engine image (resource 10/1), or none at all.
  TestEnvironment(std::optional<std::string> temporary, std::optional<Bytes> image)
      : temporary_(std::move(temporary)), image_(std::move(image)) {}

  // The message boxes shown so far, in order: their texts and their captions.
  std::vector<std::string> Messages() const;
  std::vector<std::string> Captions() const;
  std::size_t MessageCount() const;
  void ForgetMessages();
  // Every path given to CreateFolder, in order.
  std::vector<std::string> FoldersCreated() const;
  // The longest temporary folder the host asked for.
  std::uint32_t LengthTold() const;

  // How often a service (named as its member) was called since the last ForgetCalls.
  int Calls(const std::string& service) const;
  int TotalCalls() const;
  void ForgetCalls();

  std::optional<Bytes> FindOwnResource(std::uint16_t type, std::uint16_t id) override;
  void ShowMessageBox(const std::string& caption, const std::string& text) override;
  std::optional<std::string> GetTemporaryFolder(std::uint32_t longest) override;
  bool CreateFolder(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  platform::CacheFolder OpenCacheFolder(const std::string& parent, const std::string& name) override;
  std::optional<platform::CacheFile> OpenCacheFile(const platform::CacheFolder& folder,
                                                   const std::string& name) override;
  std::uint64_t CacheFileLength(const platform::CacheFile& file) override;
  Bytes ReadCacheFile(const platform::CacheFile& file) override;
  platform::CacheFile ReplaceCacheFile(const platform::CacheFolder& folder, const std::string& name,
                                       std::span<const std::uint8_t> bytes) override;
  platform::DynamicLibrary LoadCacheFile(const platform::CacheFile& file) override;

 protected:
  // For a derived environment that replaces a service but keeps it counted.
  void Count(const char* service);

 private:
  const std::optional<std::string> temporary_;
  const std::optional<Bytes> image_;
  mutable std::mutex mutex_;
  std::map<std::string, int> calls_;
  std::vector<std::string> messages_;
  std::vector<std::string> captions_;
  std::vector<std::string> foldersCreated_;
  std::uint32_t lengthTold_ = 0;
};

// Each test has a folder of its own (Folder()) that serves as the temporary folder.
class EnvironmentTest : public FolderTest {
 protected:
  explicit EnvironmentTest(const std::string& prefix) : FolderTest(prefix) {}

  // Folder() + "ZUVSoftware" + separator, and the cache file in it.
  std::string CacheFolder() const;
  std::string CacheFile() const;

  // An environment whose temporary folder is Folder().
  std::shared_ptr<TestEnvironment> MakeEnvironment(std::optional<TestEnvironment::Bytes> image = EngineImage()) const;
  // The cache folder and a cache file holding these bytes, as an earlier run left them.
  void PlaceCacheFile(const TestEnvironment::Bytes& bytes) const;
};

}  // namespace zuv::testing
