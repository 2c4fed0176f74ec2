#include "platform/file_stream.h"

namespace platform {

FileStream::~FileStream() { Close(); }

bool FileStream::Open(const char* path, const char* mode, Buffering buffering) {
  Close();
  file_ = std::fopen(path, mode);
  if (file_ && buffering == Buffering::Unbuffered) std::setvbuf(file_, nullptr, _IONBF, 0);
  return file_ != nullptr;
}

std::size_t FileStream::Read(void* buffer, std::size_t size) { return file_ ? std::fread(buffer, 1, size, file_) : 0; }

bool FileStream::Failed() const { return file_ && std::ferror(file_) != 0; }

bool FileStream::Write(const void* buffer, std::size_t size) {
  return file_ && std::fwrite(buffer, 1, size, file_) == size;
}

bool FileStream::Close() {
  if (!file_) return false;
  // fclose flushes what is still buffered, so a failed write, as on a full disk, may first show
  // here.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return closed;
}

}  // namespace platform
