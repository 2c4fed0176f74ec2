// A dynamic library loaded at run time, released when it goes out of scope.
#pragma once

#include <utility>

namespace platform {

class CacheFile;

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary() { Release(); }
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
      Release();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }

  // Loads the library file at path (Windows: LoadLibraryA). False when it cannot be loaded.
  bool Load(const char* path);
  bool IsLoaded() const { return handle_ != nullptr; }
  // The address of the export named name, or nullptr (Windows: GetProcAddress).
  void* Symbol(const char* name) const;
  // Releases the library (Windows: FreeLibrary).
  void Release();

 private:
  // The cache's loader checks what the system loaded before it hands the library out.
  friend DynamicLibrary LoadCacheFile(const CacheFile& file);
  explicit DynamicLibrary(void* handle) : handle_(handle) {}

  void* handle_ = nullptr;
};

}  // namespace platform
