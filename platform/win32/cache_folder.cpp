/*
 * Finds, reads, replaces and loads files in a cache folder, throwing CacheError on failure.
 * OpenCacheFolder yields a folder whose path ends in a separator, so that the file functions can
 * append a name to it directly. OpenCacheFile and ReplaceCacheFile yield the CacheFile that the
 * length, read and load functions take. The OpenEntry inside is default-made here, so those
 * functions go by the path again each time.
 */
#include "platform/cache_folder.h"

#include <windows.h>

#include "platform/file_system.h"

namespace platform {
namespace {

// A file handle, closed when it goes out of scope.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  // The handle is given up before the result is known, so the destructor cannot close it a second
  // time. With nothing open this counts as success.
  bool Close() {
    if (!IsOpen()) return true;
    return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0;
  }

 private:
  HANDLE handle_;
};

[[noreturn]] void Fail(const std::string& what, const std::string& path, const std::string& problem) {
  throw CacheError(what + " " + path + " " + problem);
}

// Reports the thread's last error, so a caller that does other work after the failure must save
// and restore that value first.
[[noreturn]] void FailWithLastError(const std::string& action, const std::string& what, const std::string& path) {
  throw CacheError("cannot " + action + " " + what + " " + path + " (system error " + std::to_string(GetLastError()) +
                   ")");
}

// Windows keeps a user's temporary folder private through its access list; what is
// checked here is that the entry is of the right kind and not a link elsewhere.
bool IsPlainEntry(const std::string& path, bool folder) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // An entry whose attributes cannot be read, such as a missing one, is not plain either.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
  return ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder;
}

bool WriteAll(HANDLE file, std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const std::size_t remaining = bytes.size() - written;
    // WriteFile takes a 32-bit count, so large data goes out in pieces of at most 256 MiB: 600 MiB
    // as 256, 256 and 88.
    const DWORD chunk = remaining > 0x10000000u ? 0x10000000u : static_cast<DWORD>(remaining);
    DWORD n = 0;
    if (!WriteFile(file, bytes.data() + written, chunk, &n, nullptr) || n == 0) return false;
    written += n;
  }
  return true;
}

}  // namespace

void OpenEntry::Close() noexcept { descriptor_ = -1; }

CacheFolder OpenCacheFolder(const std::string& parent, const std::string& name) {
  const std::string path = parent + name;
  if (!FolderExists(path) && !CreateFolder(path)) {
    const DWORD error = GetLastError();
    // Another thread or process may have made it a moment ago.
    if (!FolderExists(path)) {
      // The second FolderExists may have changed the last error; the message should give
      // CreateFolder's.
      SetLastError(error);
      FailWithLastError("create", "cache folder", path);
    }
  }
  if (!IsPlainEntry(path, true)) Fail("cache folder", path, "is a link or not a folder");
  return CacheFolder(path + PathSeparator(), OpenEntry());
}

std::optional<CacheFile> OpenCacheFile(const CacheFolder& folder, const std::string& name) {
  const std::string path = folder.Path() + name;
  if (!FileExists(path)) return std::nullopt;
  if (!IsPlainEntry(path, false)) Fail("cache file", path, "is a link or not a file");
  return CacheFile(path, OpenEntry());
}

std::uint64_t CacheFileLength(const CacheFile& file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(file.Path().c_str(), GetFileExInfoStandard, &data)) {
    FailWithLastError("examine", "cache file", file.Path());
  }
  // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301.
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::vector<std::uint8_t> ReadCacheFile(const CacheFile& file) {
  FileHandle handle(CreateFileA(file.Path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.IsOpen()) FailWithLastError("open", "cache file", file.Path());
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(handle.get(), chunk, sizeof chunk, &n, nullptr)) FailWithLastError("read", "cache file", file.Path());
    // A successful read of zero bytes marks the end of the file.
    if (n == 0) return bytes;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
}

CacheFile ReplaceCacheFile(const CacheFolder& folder, const std::string& name, std::span<const std::uint8_t> bytes) {
  const std::string path = folder.Path() + name;
  char temporary[MAX_PATH];
  // With 0 as its number the call also creates the file, which TRUNCATE_EXISTING below relies on.
  // Being in the cache folder itself, it can be renamed into place without a copy between volumes.
  if (GetTempFileNameA(folder.Path().c_str(), "zuv", 0, temporary) == 0) FailWithLastError("write", "cache file", path);
  FileHandle file(CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  const bool written = file.IsOpen() && WriteAll(file.get(), bytes) && FlushFileBuffers(file.get());
  // Close comes first so that it runs even after a failed write: the handle shares nothing, and
  // while open it would block both the move and the deletion.
  if (!file.Close() || !written ||
      !MoveFileExA(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // Kept across DeleteFileA, which can set an error of its own.
    const DWORD error = GetLastError();
    DeleteFileA(temporary);
    SetLastError(error);
    FailWithLastError("write", "cache file", path);
  }
  return CacheFile(path, OpenEntry());
}

DynamicLibrary LoadCacheFile(const CacheFile& file) {
  DynamicLibrary library;
  if (!library.Load(file.Path().c_str())) FailWithLastError("load", "cache file", file.Path());
  return library;
}

}  // namespace platform
