#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_replacement.h"

namespace platform {
namespace {

// A file descriptor, closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool Close() {
    if (fd_ < 0) return true;
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    return closed;
  }

 private:
  int fd_;
};

std::string WithoutTrailingSeparator(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  return trimmed;
}

bool IsPrivateEntry(const std::string& path, bool folder) {
  struct stat info;
  if (lstat(WithoutTrailingSeparator(path).c_str(), &info) != 0) return false;
  if (S_ISLNK(info.st_mode)) return false;
  if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) return false;
  if (info.st_uid != geteuid()) return false;
  return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

char PathSeparator() { return '/'; }

std::optional<std::string> GetTemporaryFolder(std::uint32_t longest) {
  const char* folder = nullptr;
  for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      folder = value;
      break;
    }
  }
  std::string path = folder ? folder : "/tmp";
  if (path.back() != '/') path += '/';
  if (path.size() > longest) return std::nullopt;
  return path;
}

bool CreateFolder(const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat info;
  return stat(WithoutTrailingSeparator(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = read(file.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

bool ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  // The new file keeps the temporary file's mode 0600: the cache is private.
  FileReplacement replacement;
  return !replacement.Create(path) && !replacement.Write(bytes) && !replacement.Sync() && !replacement.Commit();
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool IsPrivateFolder(const std::string& path) { return IsPrivateEntry(path, true); }
bool IsPrivateFile(const std::string& path) { return IsPrivateEntry(path, false); }

}  // namespace platform
