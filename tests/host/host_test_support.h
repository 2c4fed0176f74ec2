// What the engine host's tests share: stand-in services for modClass that count what it
// asks for, a private folder per test, and the library files that serve as engine images.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host_environment.h"
#include "modClass.h"
#include "test_files.h"

namespace zuv_host_test {

using Bytes = std::vector<std::uint8_t>;

using zuv::testing::ReadFileBytes;
using zuv::testing::WriteFileBytes;

// The library files the build made: the real engine, a library without interface1, and
// the recording stand-in for the engine.
const Bytes& EngineImage();
const Bytes& NoInterfaceImage();
const Bytes& RecordingEngineImage();

// The zlib stream the engine makes of abc.
using zuv::testing::AbcStream;

// Runs action and expects error 5001 with its whole description.
void ExpectEngineUnavailable(const std::function<void()>& action);
// The same, and answers the reason the error gives ("(no error)" when there was none).
std::string ReasonOfError5001(const std::function<void()>& action);

// The real services, each call counted, with the engine image, the temporary folder and
// the message boxes replaced.
class TestEnvironment : public zuv::host::HostEnvironment {
 public:
  TestEnvironment(std::optional<std::string> temporary, std::optional<Bytes> engineImage)
      : temporaryFolder(std::move(temporary)), image(std::move(engineImage)) {}

  // nullopt: the system's temporary folder. Otherwise exactly these characters; an empty
  // text stands for the system's failure to tell one.
  std::optional<std::string> temporaryFolder;
  std::optional<Bytes> image;  // resource 10/1, or none at all

  std::vector<std::string> messages;        // message box texts, in order
  std::vector<std::string> captions;        // their captions
  std::vector<std::string> foldersCreated;  // every path given to CreateFolder
  std::uint32_t lengthTold = 0;             // the longest temporary folder asked for

  int Calls(const std::string& service) const;
  int TotalCalls() const;
  void ForgetCalls() { calls_.clear(); }

  std::optional<Bytes> FindOwnResource(std::uint16_t type, std::uint16_t id) override;
  void ShowMessageBox(const std::string& caption, const std::string& text) override;
  std::optional<std::string> GetTemporaryFolder(std::uint32_t longest) override;
  bool CreateFolder(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  platform::CacheFolder OpenCacheFolder(const std::string& parent, const std::string& name) override;
  std::optional<platform::CacheFile> OpenCacheFile(const platform::CacheFolder& folder, const std::string& name) override;
  Bytes ReadCacheFile(const platform::CacheFile& file) override;
  platform::CacheFile ReplaceCacheFile(const platform::CacheFolder& folder, const std::string& name,
                                       std::span<const std::uint8_t> bytes) override;
  platform::DynamicLibrary LoadCacheFile(const platform::CacheFile& file) override;

 protected:
  void Count(const char* service) { ++calls_[service]; }

 private:
  std::map<std::string, int> calls_;
};

// Each test gets a folder of its own to serve as the temporary folder.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The test's folder, ending in the separator.
  std::string Folder() const;
  // Folder() + "ZUVSoftware" + separator, and the cache file in it.
  std::string CacheFolder() const;
  std::string CacheFile() const;

  // An environment whose temporary folder is Folder().
  std::shared_ptr<TestEnvironment> MakeEnvironment(std::optional<Bytes> image) const;
  // The cache folder and a cache file holding these bytes, as an earlier run left them.
  void PlaceCacheFile(const Bytes& bytes) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace zuv_host_test
