// What stat tells about files: their identity (the device and the inode) and size.
#include "platform/file_identity.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/file_stream.h"

namespace platform {
namespace {

FileIdentity IdentityFrom(const struct stat& status) {
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

// Two paths to one file, by hard or symbolic link, give the same pair; a link whose target is
// missing gives nothing.
std::optional<FileIdentity> IdentityOf(const char* path) {
  struct stat status {};
  if (stat(path, &status) != 0) return std::nullopt;
  return IdentityFrom(status);
}

std::optional<FileIdentity> FileStream::Identity() const {
  struct stat status {};
  if (!file_ || fstat(fileno(file_), &status) != 0) return std::nullopt;
  return IdentityFrom(status);
}

std::optional<std::uint64_t> FileStream::Size() const {
  struct stat status {};
  // Bytes still in the stream's write buffer are not counted until they are flushed; an empty
  // regular file gives 0, not nothing.
  if (!file_ || fstat(fileno(file_), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace platform
