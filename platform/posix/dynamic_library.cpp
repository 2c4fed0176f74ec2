/*
 * Holds at most one dlopen handle, which symbol lookups use until Release closes it.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

bool DynamicLibrary::Load(const char* path) {
  // So a failed load leaves no library, not the earlier one.
  Release();
  handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  return handle_ != nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

void DynamicLibrary::Release() {
  if (handle_) dlclose(std::exchange(handle_, nullptr));
}

}  // namespace platform
