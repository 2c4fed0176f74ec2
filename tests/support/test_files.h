// Files and folders for tests: a private folder per test, whole-file reads and writes,
// and the zlib stream every suite checks against.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temporary_folder.h"

namespace zuv::testing {

// Each test has a folder of its own, removed with its content after the test.
class FolderTest : public ::testing::Test {
 protected:
  explicit FolderTest(const std::string& prefix = "zuv-test-") : folder_(prefix) {}

  // The test's folder, ending in the separator.
  std::string Folder() const { return folder_.WithSeparator(); }

 private:
  TemporaryFolder folder_;
};

// The file's bytes (a failed gtest expectation when it cannot be read).
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
// Writes bytes over the file (a failed gtest assertion when it cannot).
void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

// Each char of text as one byte, unconverted.
std::vector<std::uint8_t> BytesOf(const std::string& text);

// The 11-byte zlib stream of "abc" at the default level.
const std::vector<std::uint8_t>& AbcStream();

}  // namespace zuv::testing
