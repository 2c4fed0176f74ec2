// A file written under a temporary name beside its destination and then moved over it in
// one step, so that the destination either keeps what it held or holds the whole new
// content, never a part (POSIX: posix/tool/file_replacement.cpp).
//
// The temporary file is private to the user from its creation on (mode 0600: nobody else
// can read it while it is written). The destination's name is always replaced itself: a
// symbolic link there becomes the new file, and what it pointed to is left alone. The
// temporary file is removed when its FileReplacement goes without having been committed,
// and, once RemoveReplacementsOnTermination has been called, also when a signal ends the
// program. A FileReplacement is used from one thread at a time; different ones may be used
// on different threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <system_error>

namespace platform {

class FileReplacement {
 public:
  FileReplacement() = default;
  // Removes the temporary file unless it was committed.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Creates the temporary file in destination's folder, named ".NAME.zuv-XXXXXX" after
  // destination's NAME, or ".zuv-XXXXXX" when that path would be longer than longestPath
  // bytes (ENAMETOOLONG when both would be). The system's reason on failure.
  std::error_code Create(const std::string& destination,
                         std::size_t longestPath = std::numeric_limits<std::size_t>::max());

  const std::string& TemporaryPath() const { return temporary_; }
  const std::string& Destination() const { return destination_; }
  // A path that names the open temporary file itself (POSIX: /proc/self/fd/N), for another
  // part of the program that writes it by path: whatever comes to stand under the
  // temporary name in the folder meanwhile (a link someone else put there) is not opened.
  std::string DescriptorPath() const;

  // Appends bytes to the temporary file (another part of the program may also write it
  // through DescriptorPath).
  std::error_code Write(std::span<const std::uint8_t> bytes);
  // Waits until the content is on the disk.
  std::error_code Sync();
  // The temporary file's size now; nothing when the system cannot tell.
  std::optional<std::uint64_t> Size() const;

  // Gives the temporary file the permission bits, the access and modification times and,
  // where the system allows it (as root), the owner and group of the file at path; call it once the content is complete
  // (a later write would change the times). For a path that is no regular file (a pipe, a device) this does what
  // UseDestinationPermissions does.
  std::error_code CopyAttributesFrom(const std::string& path);
  // Gives the temporary file the permission bits of the destination when it is an ordinary
  // file, else (missing, or a symbolic link, which is not followed) those a new file gets
  // (0666 less the process's file-creation mask). Without this or CopyAttributesFrom the
  // file keeps mode 0600.
  std::error_code UseDestinationPermissions();

  // What Commit does when something already stands at the destination's name.
  enum class Existing {
    Replace,  // renamed over, whatever it is
    Keep,     // left as it is: Commit answers EEXIST (an output that appeared meanwhile)
  };
  // Closes the temporary file and moves it to the destination's name in one step (a
  // symbolic link there is itself replaced, or kept). With Existing::Keep the name is
  // taken only if it is free at that moment (POSIX: renameat2 with RENAME_NOREPLACE, or,
  // where the file system refuses that, a hard link made and the temporary name removed).
  // Once this succeeds the FileReplacement leaves the file alone; after a failure it still
  // removes the temporary file when it goes, as if never committed.
  std::error_code Commit(Existing existing);

 private:
  void Discard();

  std::string destination_;
  std::string temporary_;
  int descriptor_ = -1;
  int slot_ = -1;  // its place in the table of files removed on termination, or -1
};

// From now on SIGINT, SIGTERM and SIGHUP first remove the temporary file of every
// FileReplacement that has not been committed, then end the program by the same signal,
// as its default action would have (a shell sees the program ended by that signal).
// SIGXFSZ is ignored instead: a write beyond the file-size limit (ulimit -f) then fails
// with EFBIG, and the failing write's caller removes the temporary file as on any error.
void RemoveReplacementsOnTermination();

}  // namespace platform
