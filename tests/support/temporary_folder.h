// A private folder for a test: made new and empty in the system's temporary folder, and
// removed with everything in it when it goes. Header-only and without GoogleTest, so that
// the helper programs of the tests can use it too.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace zuv::testing {

// A new, empty folder in the system's temporary folder whose name starts with prefix.
// Tests of one program may run side by side: a name another test took is skipped.
inline std::filesystem::path MakeUniqueFolder(const std::string& prefix) {
  std::random_device random;
  for (;;) {
    const auto candidate = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) return candidate;
  }
}

class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& prefix = "zuv-test-") : path_(MakeUniqueFolder(prefix)) {}
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The folder's path ending in the system's separator, for appending names to.
  std::string WithSeparator() const {
    return path_.string() + static_cast<char>(std::filesystem::path::preferred_separator);
  }
  // The path of name inside the folder.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace zuv::testing
