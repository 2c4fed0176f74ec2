// What a file that is about to be read is, asked of the system beforehand, so that a
// part of the program that reads by path alone (the engine's file jobs) is only given a
// file that opens, and a failure can name the system's reason.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

namespace platform {

struct ReadableFile {
  bool regular = false;  // an ordinary file (not a pipe, a device or a folder)
  bool folder = false;
  std::uint64_t size = 0;  // of an ordinary file
};

// Opens path for reading without waiting (a named pipe without a writer opens at once),
// tells what it is and closes it again. The system's reason when it cannot be opened.
std::error_code ExamineReadableFile(const std::string& path, ReadableFile& file);

}  // namespace platform
