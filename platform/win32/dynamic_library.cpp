#include "platform/dynamic_library.h"

#include <windows.h>

#include <utility>

namespace platform {

bool DynamicLibrary::Load(const char* path) {
  Release();
  handle_ = LoadLibraryA(path);
  return handle_ != nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (!handle_) return nullptr;
  // Windows hands out every export as a function pointer; callers cast it to its real type.
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void DynamicLibrary::Release() {
  if (handle_) FreeLibrary(static_cast<HMODULE>(std::exchange(handle_, nullptr)));
}

}  // namespace platform
