// A file opened through the standard stream functions, closed when it goes out of scope.
// Identity() and Size() ask the system (posix/ and win32/file_information.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "platform/file_identity.h"

namespace platform {

class FileStream {
 public:
  FileStream() = default;
  ~FileStream();
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // Standard: the stream's own buffer. Unbuffered: for callers that read and write large
  // blocks of their own; each block goes straight to the system.
  enum class Buffering { Standard, Unbuffered };

  // mode as for fopen ("rb", "wb"); false when the file cannot be opened.
  bool Open(const char* path, const char* mode, Buffering buffering = Buffering::Standard);
  bool IsOpen() const { return file_ != nullptr; }

  // Bytes read, fewer than size only at the end of the file or on an error.
  std::size_t Read(void* buffer, std::size_t size);
  // True once a read or write has failed (rather than met the end of the file).
  bool Failed() const;
  // True when every byte was written.
  bool Write(const void* buffer, std::size_t size);
  // Size in bytes of the open file, taken from the system without moving the position;
  // nothing when none is open or it is no ordinary file (a pipe or a device).
  std::optional<std::uint64_t> Size() const;
  // Which file is open; nothing when none is, or the system cannot tell.
  std::optional<FileIdentity> Identity() const;
  // True when the file was open and closed cleanly (buffered data written).
  bool Close();

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace platform
