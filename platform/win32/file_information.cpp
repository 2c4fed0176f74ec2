// What the system tells about files: their identity from GetFileInformationByHandle (the
// volume's serial number and the file index, which NTFS keeps for the life of the file and
// shares between its hard links), and their size.
#include "platform/file_identity.h"

#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/file_stream.h"

namespace platform {
namespace {

// A handle opened only to ask about the file, closed when it goes out of scope.
class QueryHandle {
 public:
  explicit QueryHandle(const char* path)
      : handle_(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}
  ~QueryHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  QueryHandle(const QueryHandle&) = delete;
  QueryHandle& operator=(const QueryHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information)) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

HANDLE HandleOf(std::FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

}  // namespace

std::optional<FileIdentity> IdentityOf(const char* path) {
  const QueryHandle file(path);
  return IdentityOfHandle(file.get());
}

std::optional<FileIdentity> FileStream::Identity() const {
  if (!file_) return std::nullopt;
  return IdentityOfHandle(HandleOf(file_));
}

std::optional<std::uint64_t> FileStream::Size() const {
  LARGE_INTEGER size{};
  if (!file_ || GetFileType(HandleOf(file_)) != FILE_TYPE_DISK || !GetFileSizeEx(HandleOf(file_), &size)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

}  // namespace platform
