// Files and folders for tests: a private folder per test, whole-file reads and writes,
// and the zlib stream every suite checks against.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zuv::testing {

// A new, empty folder in the system's temporary folder whose name starts with prefix.
std::filesystem::path MakeUniqueFolder(const std::string& prefix);

// The file's bytes (a failed gtest expectation when it cannot be read).
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
// Writes bytes over the file (a failed gtest assertion when it cannot).
void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Each char of text as one byte, unconverted.
std::vector<std::uint8_t> BytesOf(const std::string& text);

// The 11-byte zlib stream of "abc" at the default level.
const std::vector<std::uint8_t>& AbcStream();

}  // namespace zuv::testing
