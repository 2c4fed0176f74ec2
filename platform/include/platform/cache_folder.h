// The engine host's cache: a folder of the user's own inside the temporary folder, and
// the library file in it. On POSIX systems each is held open (a descriptor) from the
// moment it is checked until the file is loaded, and checked through that descriptor, so
// what was checked is what runs whatever happens to the paths meanwhile: the folder is
// opened with O_NOFOLLOW relative to the opened temporary folder, the file relative to
// the folder, and the loader is given the open file itself. Windows keeps its path-based
// rules: no links (reparse points), and the user's temporary folder private through its
// access list.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/dynamic_library.h"

namespace platform {

// A step that failed, saying which path, which check and which system error, in words
// for the user: "cache folder /tmp/zuv-1000/ZUVSoftware is owned by another user".
class CacheError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An open file or folder (a POSIX descriptor), closed when it goes. Where the system
// works by paths (Windows) it holds nothing.
class OpenEntry {
 public:
  OpenEntry() = default;
  explicit OpenEntry(int descriptor) : descriptor_(descriptor) {}
  ~OpenEntry() { Close(); }
  OpenEntry(const OpenEntry&) = delete;
  OpenEntry& operator=(const OpenEntry&) = delete;
  OpenEntry(OpenEntry&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  OpenEntry& operator=(OpenEntry&& other) noexcept {
    if (this != &other) {
      Close();
      descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
  }

  int Descriptor() const { return descriptor_; }

 private:
  void Close() noexcept;
  int descriptor_ = -1;
};

// The cache folder, open; made by OpenCacheFolder.
class CacheFolder {
 public:
  CacheFolder(std::string path, OpenEntry entry) : path_(std::move(path)), entry_(std::move(entry)) {}
  // The folder's path, ending in the separator.
  const std::string& Path() const { return path_; }
  const OpenEntry& Entry() const { return entry_; }

 private:
  std::string path_;
  OpenEntry entry_;
};

// A file in the cache folder, open; made by OpenCacheFile and ReplaceCacheFile.
class CacheFile {
 public:
  CacheFile(std::string path, OpenEntry entry) : path_(std::move(path)), entry_(std::move(entry)) {}
  const std::string& Path() const { return path_; }
  const OpenEntry& Entry() const { return entry_; }

 private:
  std::string path_;
  OpenEntry entry_;
};

// Opens the folder name inside parent (a path ending in the separator), making it
// (private: mode 0700) when it is missing. POSIX: parent must belong to the user or to
// root and, when group or others may write it, have the sticky bit (else others could
// rename the folder away); the folder must be a folder, no link, the user's own, and
// writable by nobody else. Throws CacheError saying what failed.
CacheFolder OpenCacheFolder(const std::string& parent, const std::string& name);

// The file name in folder, opened for reading, or nothing when there is none. Throws
// CacheError when it is no regular file, a link, not the user's own or writable by group
// or others (POSIX), or cannot be opened.
std::optional<CacheFile> OpenCacheFile(const CacheFolder& folder, const std::string& name);

// The open file's length (POSIX: from the descriptor itself), so that a file of another
// length than the image is known to differ without being read. Throws CacheError when it
// cannot be examined.
std::uint64_t CacheFileLength(const CacheFile& file);

// The open file's whole content. Throws CacheError when it cannot be read.
std::vector<std::uint8_t> ReadCacheFile(const CacheFile& file);

// Gives name in folder exactly these bytes by writing a new file next to it and renaming
// it over the old one, so no other process ever finds the file missing or half written;
// answers the new file, open (POSIX: the file written, whatever is renamed over it
// later). Throws CacheError when it cannot (name then keeps what it had).
CacheFile ReplaceCacheFile(const CacheFolder& folder, const std::string& name, std::span<const std::uint8_t> bytes);

// Loads the open file itself as a library (POSIX: through /proc/self/fd; Windows:
// LoadLibraryA of its path). Throws CacheError with the loader's reason when it refuses.
DynamicLibrary LoadCacheFile(const CacheFile& file);

}  // namespace platform
