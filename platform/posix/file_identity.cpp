// File identities from stat: the device and the inode.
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

// stat follows symbolic links, so a link and its target give the same identity.
std::optional<FileIdentity> IdentityOf(const char* path) {
  struct stat status {};
  if (stat(path, &status) != 0) return std::nullopt;
  return IdentityFrom(status);
}

std::optional<FileIdentity> FileStream::Identity() const {
  struct stat status {};
  // The null test comes first because fileno needs an open stream; the descriptor still tells the
  // opened file after its path is renamed or replaced.
  if (!file_ || fstat(fileno(file_), &status) != 0) return std::nullopt;
  return IdentityFrom(status);
}

}  // namespace platform
