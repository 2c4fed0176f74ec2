// What a file that is about to be read is, asked of the system beforehand, so that a
// part of the program that reads by path alone (the engine's file jobs) is only given a
// file that is there, and a failure can name the system's reason.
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

// Tells what path is; an ordinary file is also opened for reading and closed again, so
// that a file without read permission is told too. Nothing else is opened: opening a
// named pipe would let its writer start before there is a reader to stay. The system's
// reason when path is missing or cannot be read.
std::error_code ExamineReadableFile(const std::string& path, ReadableFile& file);

}  // namespace platform
