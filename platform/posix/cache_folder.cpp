#include "platform/cache_folder.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>

#include "platform/posix/own_temporary_folder.h"

namespace platform {
namespace {

// Paths in messages are as the user knows them: a folder's without its final separator
// ("cache folder /tmp/zuv-1000/ZUVSoftware"), the temporary folder's as it was given.

// How many names a new file may be tried with before the rewrite counts as failed.
constexpr int kTemporaryNameAttempts = 100;

std::string SystemError(int error) { return std::system_category().message(error); }

[[noreturn]] void Fail(const std::string& what, const std::string& path, const std::string& problem) {
  throw CacheError(what + " " + path + " " + problem);
}

[[noreturn]] void FailWithErrno(const std::string& action, const std::string& what, const std::string& path) {
  throw CacheError("cannot " + action + " " + what + " " + path + ": " + SystemError(errno));
}

struct stat StatusOf(const OpenEntry& entry, const std::string& what, const std::string& path) {
  struct stat info {};
  if (fstat(entry.Descriptor(), &info) != 0) FailWithErrno("examine", what, path);
  return info;
}

bool WritableByOthers(const struct stat& info) { return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// Who else could put something in the cache folder's place: nobody, when the temporary
// folder is the user's or root's and only its owner may rename entries in it.
void CheckTemporaryFolder(const OpenEntry& entry, const std::string& path) {
  const struct stat info = StatusOf(entry, "temporary folder", path);
  if (info.st_uid != geteuid() && info.st_uid != 0) Fail("temporary folder", path, "is owned by another user");
  if (WritableByOthers(info) && (info.st_mode & S_ISVTX) == 0) {
    Fail("temporary folder", path, "is writable by group or others and has no sticky bit");
  }
}

// The folder or file holds code this process will run: only the user may have put it
// there or changed it.
void CheckPrivate(const struct stat& info, const std::string& what, const std::string& path) {
  if (info.st_uid != geteuid()) Fail(what, path, "is owned by another user");
  if (WritableByOthers(info)) Fail(what, path, "is writable by group or others");
}

// Opens a folder or file below an open folder, never through a link.
OpenEntry OpenBelow(const OpenEntry& folder, const std::string& name, int flags, const std::string& what,
                    const std::string& path) {
  const int descriptor = openat(folder.Descriptor(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor >= 0) return OpenEntry(descriptor);
  if (errno == ELOOP || errno == ENOTDIR) {
    // Either may stand for a link (O_NOFOLLOW with O_DIRECTORY answers ENOTDIR for one).
    struct stat entry {};
    const bool link =
        fstatat(folder.Descriptor(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode);
    Fail(what, path, link ? "is a symbolic link" : "is not a folder");
  }
  FailWithErrno("open", what, path);
}

bool WriteAll(int descriptor, std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(descriptor, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// A name for a new file next to name that no other live process uses.
std::string TemporaryName(const std::string& name) {
  static std::atomic<unsigned> counter{0};
  return "." + name + "." + std::to_string(getpid()) + "." + std::to_string(counter.fetch_add(1));
}

std::string ProcessPathOf(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

// A file given to the loader, and the descriptor whose /proc/self/fd name it was given
// under.
struct LoadedFile {
  dev_t device;
  ino_t inode;
  OpenEntry entry;
};

std::mutex g_loadMutex;
// Never destroyed: the descriptors must outlive every library loaded through them.
std::vector<LoadedFile>& LoadedFiles() {
  static auto* files = new std::vector<LoadedFile>;
  return *files;
}

// A temporary folder is taken as its path names it (links included): it is what the user
// chose, and it is checked once open. The user's own folder in /tmp is checked like the
// cache folder, below /tmp as it is.
OpenEntry OpenTemporaryFolder(const std::string& path) {
  const bool own = path == posix::OwnTemporaryFolder();
  const std::string opened = own ? posix::kSharedTemporaryFolder : path;
  OpenEntry temporary(open(opened.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (temporary.Descriptor() < 0) FailWithErrno("open", "temporary folder", opened);
  CheckTemporaryFolder(temporary, opened);
  if (!own) return temporary;
  const std::string ownPath = posix::kSharedTemporaryFolder + posix::OwnTemporaryFolderName();
  OpenEntry folder =
      OpenBelow(temporary, posix::OwnTemporaryFolderName(), O_RDONLY | O_DIRECTORY, "temporary folder", ownPath);
  CheckPrivate(StatusOf(folder, "temporary folder", ownPath), "temporary folder", ownPath);
  return folder;
}

}  // namespace

void OpenEntry::Close() noexcept {
  if (descriptor_ >= 0) close(std::exchange(descriptor_, -1));
}

CacheFolder OpenCacheFolder(const std::string& parent, const std::string& name) {
  const OpenEntry temporary = OpenTemporaryFolder(parent);
  const std::string path = parent + name;
  if (mkdirat(temporary.Descriptor(), name.c_str(), 0700) != 0 && errno != EEXIST) {
    FailWithErrno("create", "cache folder", path);
  }
  OpenEntry folder = OpenBelow(temporary, name, O_RDONLY | O_DIRECTORY, "cache folder", path);
  CheckPrivate(StatusOf(folder, "cache folder", path), "cache folder", path);
  return CacheFolder(path + "/", std::move(folder));
}

std::optional<CacheFile> OpenCacheFile(const CacheFolder& folder, const std::string& name) {
  const std::string path = folder.Path() + name;
  // Non-blocking, so that a FIFO in the file's place cannot hold the open.
  const int descriptor =
      openat(folder.Entry().Descriptor(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0 && errno == ENOENT) return std::nullopt;
  if (descriptor < 0 && errno == ELOOP) Fail("cache file", path, "is a symbolic link");
  if (descriptor < 0) FailWithErrno("open", "cache file", path);
  OpenEntry file(descriptor);
  const struct stat info = StatusOf(file, "cache file", path);
  if (!S_ISREG(info.st_mode)) Fail("cache file", path, "is not a regular file");
  CheckPrivate(info, "cache file", path);
  return CacheFile(path, std::move(file));
}

std::uint64_t CacheFileLength(const CacheFile& file) {
  return static_cast<std::uint64_t>(StatusOf(file.Entry(), "cache file", file.Path()).st_size);
}

std::vector<std::uint8_t> ReadCacheFile(const CacheFile& file) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = pread(file.Entry().Descriptor(), chunk, sizeof chunk, static_cast<off_t>(bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailWithErrno("read", "cache file", file.Path());
    if (n == 0) return bytes;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
}

CacheFile ReplaceCacheFile(const CacheFolder& folder, const std::string& name, std::span<const std::uint8_t> bytes) {
  const int at = folder.Entry().Descriptor();
  const std::string path = folder.Path() + name;
  std::string temporary;
  OpenEntry file;
  for (int attempt = 0; attempt < kTemporaryNameAttempts && file.Descriptor() < 0; ++attempt) {
    temporary = TemporaryName(name);
    file = OpenEntry(openat(at, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.Descriptor() < 0 && errno != EEXIST) break;
  }
  if (file.Descriptor() < 0) FailWithErrno("write", "cache file", path);
  if (!WriteAll(file.Descriptor(), bytes) || fsync(file.Descriptor()) != 0 ||
      renameat(at, temporary.c_str(), at, name.c_str()) != 0) {
    const int error = errno;
    unlinkat(at, temporary.c_str(), 0);
    errno = error;
    FailWithErrno("write", "cache file", path);
  }
  return CacheFile(path, std::move(file));
}

// The loader knows a library by every name it was given, for as long as the library is
// loaded (an engine stays loaded for good); after its descriptor closed, a
// /proc/self/fd/N name would make the loader answer a later file under that number with
// the earlier library. So a file goes to the loader under a descriptor of its own that
// stays open for the process's life, and a file loaded before goes under the same one.
DynamicLibrary LoadCacheFile(const CacheFile& file) {
  const struct stat info = StatusOf(file.Entry(), "cache file", file.Path());
  const std::lock_guard<std::mutex> lock(g_loadMutex);
  std::vector<LoadedFile>& files = LoadedFiles();
  const LoadedFile* known = nullptr;
  for (const LoadedFile& loaded : files) {
    if (loaded.device == info.st_dev && loaded.inode == info.st_ino) known = &loaded;
  }
  OpenEntry kept;
  if (!known) {
    kept = OpenEntry(fcntl(file.Entry().Descriptor(), F_DUPFD_CLOEXEC, 0));
    if (kept.Descriptor() < 0) FailWithErrno("load", "cache file", file.Path());
  }
  const int descriptor = known ? known->entry.Descriptor() : kept.Descriptor();
  void* handle = dlopen(ProcessPathOf(descriptor).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    throw CacheError("cannot load cache file " + file.Path() + ": " + (why ? why : "the loader refused it"));
  }
  // The loader now knows the library by this name: its descriptor stays open for good.
  if (!known) files.push_back(LoadedFile{info.st_dev, info.st_ino, std::move(kept)});
  return DynamicLibrary(handle);
}

}  // namespace platform
