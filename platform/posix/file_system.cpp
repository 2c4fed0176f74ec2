/*
 * Answers questions about paths through stat, which follows symbolic links, and picks the
 * temporary folder from the environment, with a fallback of its own.
 */
#include "platform/file_system.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/posix/own_temporary_folder.h"

namespace platform {
namespace {

// The root "/" stays whole, while "/tmp//" becomes "/tmp".
std::string WithoutTrailingSeparator(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  return trimmed;
}

}  // namespace

char PathSeparator() { return '/'; }

std::optional<std::string> GetTemporaryFolder(std::uint32_t longest) {
  const char* folder = nullptr;
  // The order is the precedence; a variable set to an empty text counts as unset and the next is
  // tried.
  for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      folder = value;
      break;
    }
  }
  std::string path = folder ? folder : posix::OwnTemporaryFolder();
  if (path.back() != '/') path += '/';
  // The limit includes the added separator: "/tmp" becomes "/tmp/" and needs longest to be at
  // least 5.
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

}  // namespace platform
