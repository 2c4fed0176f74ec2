// A zlib gzip file handle, closed when it goes out of scope.
#pragma once

#include <zlib.h>

namespace zuv::engine {

class GzipFile {
 public:
  GzipFile(const char* path, const char* mode) : file_(gzopen(path, mode)) {}
  ~GzipFile() { Close(); }
  GzipFile(const GzipFile&) = delete;
  GzipFile& operator=(const GzipFile&) = delete;

  explicit operator bool() const { return file_ != nullptr; }
  gzFile get() const { return file_; }

  // True when the file was open and gzclose finished it cleanly (for a writer: the rest
  // of the deflate stream and the trailer were written).
  bool Close() {
    if (!file_) return false;
    const bool closed = gzclose(file_) == Z_OK;
    file_ = nullptr;
    return closed;
  }

 private:
  gzFile file_;
};

}  // namespace zuv::engine
