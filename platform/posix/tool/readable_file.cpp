/*
 * Sorts a path into regular file, folder or neither with stat, which follows links, and proves a
 * regular file readable by opening it once.
 */
#include "platform/tool/readable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

std::error_code ExamineReadableFile(const std::string& path, ReadableFile& file) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::error_code(errno, std::generic_category());
  file.regular = S_ISREG(status.st_mode);
  file.folder = S_ISDIR(status.st_mode);
  file.size = file.regular ? static_cast<std::uint64_t>(status.st_size) : 0;
  // Only regular files are opened; opening a named pipe could block until a writer came.
  if (file.regular) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::error_code(errno, std::generic_category());
    close(descriptor);
  }
  return {};
}

}  // namespace platform
