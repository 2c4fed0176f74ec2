#include "platform/file_system.h"

#include <windows.h>

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "C:\dir\" becomes "C:\dir"; a drive's root ("C:\") keeps its separator.
std::string WithoutTrailingSeparator(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && IsSeparator(trimmed.back()) && trimmed[trimmed.size() - 2] != ':') trimmed.pop_back();
  return trimmed;
}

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

}  // namespace platform
