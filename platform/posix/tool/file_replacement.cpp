#include "platform/tool/file_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace platform {
namespace {

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr mode_t kPermissionBits = S_IRWXU | S_IRWXG | S_IRWXO;

std::error_code LastError() { return std::error_code(errno, std::generic_category()); }

// The temporary files a termination signal removes. The handler only reads the table:
// a slot's path is complete before the slot is armed, and the slot is taken out of
// service before its path is touched again. A file beyond the table's size is simply
// not removed on termination.
enum SlotState : int { kFree, kClaimed, kArmed };
struct RemovalSlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free);
RemovalSlot g_removals[16];

int ArmRemoval(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int index = 0; index < static_cast<int>(std::size(g_removals)); ++index) {
    RemovalSlot& slot = g_removals[index];
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kClaimed)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(kArmed, std::memory_order_release);
    return index;
  }
  return -1;
}

void DisarmRemoval(int index) {
  if (index < 0) return;
  g_removals[index].state.store(kClaimed);
  g_removals[index].state.store(kFree, std::memory_order_release);
}

sigset_t TerminationSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kTerminationSignals) sigaddset(&set, signal);
  return set;
}

// Keeps the termination signals from this thread while a temporary file is created and
// entered in the table, so that none can end the program between the two.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld() {
    const sigset_t set = TerminationSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~TerminationSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Only async-signal-safe calls: unlink, sigaction and raise. The signal raised again is
// held until the handler returns, then its default action ends the program.
extern "C" void RemoveAndEnd(int signal) {
  for (RemovalSlot& slot : g_removals) {
    if (slot.state.load(std::memory_order_acquire) == kArmed) unlink(slot.path);
  }
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
}

// The file-creation mask, read from the process's status where the system shows it;
// elsewhere by setting it and setting it back.
mode_t CreationMask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// "folder/" of "folder/name" (empty for a bare name) and "name".
std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
std::string NamePart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Moves from to the name to, unless something stands there (EEXIST then).
int RenameWithoutReplacing(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // The file system does not take the flag; a hard link, too, is made only under a free name.
  if (link(from, to) != 0) return -1;
  // In place now; a temporary name that cannot be removed is only a second name of the file.
  unlink(from);
  return 0;
}

std::string TemporaryPattern(const std::string& destination, std::size_t longestPath) {
  const std::string suffix = ".zuv-XXXXXX";
  std::string pattern = FolderPart(destination);
  const std::size_t folderSize = pattern.size();
  pattern += '.';
  pattern += NamePart(destination);
  pattern += suffix;
  if (pattern.size() <= longestPath) return pattern;
  pattern.resize(folderSize);
  pattern += suffix;
  return pattern.size() <= longestPath ? pattern : std::string();
}

}  // namespace

FileReplacement::~FileReplacement() { Discard(); }

void FileReplacement::Discard() {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  DisarmRemoval(slot_);
  slot_ = -1;
}

std::error_code FileReplacement::Create(const std::string& destination, std::size_t longestPath) {
  Discard();
  std::string pattern = TemporaryPattern(destination, longestPath);
  if (pattern.empty()) return std::make_error_code(std::errc::filename_too_long);
  TerminationSignalsHeld held;
  // mkostemp creates the file with mode 0600, and never opens one that exists.
  const int descriptor = mkostemp(pattern.data(), O_CLOEXEC);
  if (descriptor < 0) return LastError();
  descriptor_ = descriptor;
  temporary_ = pattern;
  destination_ = destination;
  slot_ = ArmRemoval(temporary_);
  return {};
}

std::string FileReplacement::DescriptorPath() const { return "/proc/self/fd/" + std::to_string(descriptor_); }

std::error_code FileReplacement::Write(std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = write(descriptor_, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return LastError();
    if (count == 0) return std::make_error_code(std::errc::io_error);
    written += static_cast<std::size_t>(count);
  }
  return {};
}

std::error_code FileReplacement::Sync() { return fsync(descriptor_) == 0 ? std::error_code() : LastError(); }

std::optional<std::uint64_t> FileReplacement::Size() const {
  struct stat status {};
  if (fstat(descriptor_, &status) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

std::error_code FileReplacement::CopyAttributesFrom(const std::string& path) {
  struct stat source {};
  if (stat(path.c_str(), &source) != 0) return LastError();
  if (!S_ISREG(source.st_mode)) return UseDestinationPermissions();
  // The source's group and owner where the system allows it (root may give both; another
  // user only a group of its own), as gzip: a failure leaves the output the user's own.
  // The owner last: once the file is another's, its bits can no longer be set.
  static_cast<void>(fchown(descriptor_, static_cast<uid_t>(-1), source.st_gid));
  if (fchmod(descriptor_, source.st_mode & kPermissionBits) != 0) return LastError();
  static_cast<void>(fchown(descriptor_, source.st_uid, static_cast<gid_t>(-1)));
  const struct timespec times[2] = {source.st_atim, source.st_mtim};
  return futimens(descriptor_, times) == 0 ? std::error_code() : LastError();
}

std::error_code FileReplacement::UseDestinationPermissions() {
  // lstat: a link at the destination is replaced, so what it points to gives nothing.
  struct stat existing {};
  const bool found = lstat(destination_.c_str(), &existing) == 0;
  if (!found && errno != ENOENT) return LastError();
  const mode_t mode = found && S_ISREG(existing.st_mode) ? existing.st_mode & kPermissionBits : 0666 & ~CreationMask();
  return fchmod(descriptor_, mode) == 0 ? std::error_code() : LastError();
}

std::error_code FileReplacement::Commit(Existing existing) {
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (close(descriptor) != 0) return LastError();
  const int moved = existing == Existing::Replace ? rename(temporary_.c_str(), destination_.c_str())
                                                  : RenameWithoutReplacing(temporary_.c_str(), destination_.c_str());
  if (moved != 0) return LastError();
  // Moved into place: from here on there is no temporary file to remove.
  temporary_.clear();
  DisarmRemoval(slot_);
  slot_ = -1;
  return {};
}

void RemoveReplacementsOnTermination() {
  // Its default action would end the program at once, the temporary file left behind.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);

  struct sigaction action {};
  action.sa_handler = RemoveAndEnd;
  action.sa_mask = TerminationSignalSet();
  for (const int signal : kTerminationSignals) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    // A signal the program was started with ignored (nohup, a background job) stays ignored.
    if (previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace platform
