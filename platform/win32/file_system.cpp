#include "platform/file_system.h"

#include <windows.h>
// <windows.h> names ReplaceFileA this way; the platform's own ReplaceFile is meant here.
#undef ReplaceFile

#include <utility>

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
  bool Close() {
    if (!IsOpen()) return true;
    return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0;
  }

 private:
  HANDLE handle_;
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "C:\dir\" becomes "C:\dir"; a drive's root ("C:\") keeps its separator.
std::string WithoutTrailingSeparator(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && IsSeparator(trimmed.back()) && trimmed[trimmed.size() - 2] != ':') trimmed.pop_back();
  return trimmed;
}

std::string FolderOf(const std::string& path) {
  const std::size_t end = path.find_last_of("\\/");
  return end == std::string::npos ? std::string(".") : path.substr(0, end + 1);
}

DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(WithoutTrailingSeparator(path).c_str()); }

bool IsDriveRoot(const std::string& path) { return path.size() == 3 && path[1] == ':' && IsSeparator(path[2]); }

// The attributes of the entry at exactly this path, found by a file search with an
// attribute filter, the way a folder listing finds it: hidden, system and folder entries
// are found only when the filter names them (an archive filter finds ordinary files).
// A drive's root is no entry of a search (and may be marked hidden and system); its
// attributes are read directly.
std::optional<DWORD> SearchExactPath(const std::string& path, DWORD filter) {
  const std::string exact = WithoutTrailingSeparator(path);
  if (IsDriveRoot(exact)) {
    const DWORD attributes = GetFileAttributesA(exact.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? std::nullopt : std::optional<DWORD>(attributes);
  }
  if (exact.find_first_of("*?") != std::string::npos) return std::nullopt;  // one name, not a pattern
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(exact.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(search);
  const DWORD attributes = found.dwFileAttributes;
  constexpr DWORD kFiltered = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
  if ((attributes & kFiltered & ~filter) != 0) return std::nullopt;
  return attributes;
}

bool WriteAll(HANDLE file, std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const std::size_t remaining = bytes.size() - written;
    const DWORD chunk = remaining > 0x10000000u ? 0x10000000u : static_cast<DWORD>(remaining);
    DWORD n = 0;
    if (!WriteFile(file, bytes.data() + written, chunk, &n, nullptr) || n == 0) return false;
    written += n;
  }
  return true;
}

// Windows keeps a user's temporary folder private through its access list; what is
// checked here is that the entry is of the right kind and not a link elsewhere.
bool IsPlainEntry(const std::string& path, bool folder) {
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
  return ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder;
}

}  // namespace

char PathSeparator() { return '\\'; }

std::optional<std::string> GetTemporaryFolder(std::uint32_t longest) {
  std::string buffer(std::size_t{longest} + 1, '\0');
  const DWORD written = GetTempPathA(longest, buffer.data());
  // A buffer that is too small gets nothing, and the answer is the size it would need.
  if (written == 0 || written > longest) return std::nullopt;
  buffer.resize(written);
  return buffer;
}

bool CreateFolder(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

bool FileExists(const std::string& path) {
  const auto attributes = SearchExactPath(path, FILE_ATTRIBUTE_ARCHIVE);
  return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderExists(const std::string& path) {
  const auto attributes = SearchExactPath(path, FILE_ATTRIBUTE_DIRECTORY);
  return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsOpen()) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), chunk, sizeof chunk, &n, nullptr)) return std::nullopt;
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

bool ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  char temporary[MAX_PATH];
  if (GetTempFileNameA(FolderOf(path).c_str(), "zuv", 0, temporary) == 0) return false;
  FileHandle file(
      CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  const bool written = file.IsOpen() && WriteAll(file.get(), bytes) && FlushFileBuffers(file.get());
  if (!file.Close() || !written ||
      !MoveFileExA(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(temporary);
    return false;
  }
  return true;
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool IsPrivateFolder(const std::string& path) { return IsPlainEntry(path, true); }
bool IsPrivateFile(const std::string& path) { return IsPlainEntry(path, false); }

}  // namespace platform
