// A Windows handle, closed when it goes out of scope.
#pragma once

#include <windows.h>

#include <utility>

namespace zuv::win32_test {

// Ownership passes on by move construction alone, so an object keeps its handle until destroyed or
// moved from.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle = nullptr) : handle_(handle) {}
  ~OwnedHandle() {
    // Windows calls report failure as either value, CreateEvent with null and CreateFile with
    // INVALID_HANDLE_VALUE.
    if (handle_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  // Nulling the source keeps its destructor from closing the handle too.
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  OwnedHandle& operator=(OwnedHandle&&) = delete;

  // Still owned here, so callers must not close it.
  HANDLE get() const { return handle_; }
  bool IsValid() const { return handle_ && handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

}  // namespace zuv::win32_test
