// A dynamic library loaded at run time, released when it goes out of scope.
#pragma once

namespace platform {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

  // Loads the library file at path (Windows: LoadLibraryA). False when it cannot be loaded.
  bool Load(const char* path);
  bool IsLoaded() const { return handle_ != nullptr; }
  // The address of the export named name, or nullptr (Windows: GetProcAddress).
  void* Symbol(const char* name) const;
  // Releases the library (Windows: FreeLibrary).
  void Release();

 private:
  void* handle_ = nullptr;
};

}  // namespace platform
