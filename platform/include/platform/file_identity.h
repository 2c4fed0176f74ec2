// Which file a name leads to. Names that reach one file (the same path spelt two ways,
// a symbolic link and its target, two hard links) give one identity.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

struct FileIdentity {
  std::uint64_t volume = 0;  // the device (POSIX st_dev) or the volume's serial number (Windows)
  std::uint64_t index = 0;   // the inode (POSIX st_ino) or the file index (Windows)
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file that path names, following symbolic links; nothing when no
// such file exists or it cannot be examined. Opens nothing for reading or writing, so it
// never waits (a named pipe without a writer is examined at once).
std::optional<FileIdentity> IdentityOf(const char* path);

// True when both paths name one existing file.
inline bool IsSameFile(const char* first, const char* second) {
  const std::optional<FileIdentity> a = IdentityOf(first);
  const std::optional<FileIdentity> b = a ? IdentityOf(second) : std::nullopt;
  return a && b && *a == *b;
}

}  // namespace platform
