#include "platform/resources.h"

#include <windows.h>

namespace platform {
namespace {

// Any object of this image: its address names the module that holds this code.
const char kModuleAnchor = 0;

HMODULE OwnModule() {
  HMODULE module = nullptr;
  const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  if (!GetModuleHandleExA(flags, &kModuleAnchor, &module)) return nullptr;
  return module;
}

}  // namespace

// The resource data stay mapped as long as the module is loaded.
std::optional<std::span<const std::uint8_t>> FindOwnResource(std::uint16_t type, std::uint16_t id) {
  HMODULE module = OwnModule();
  if (!module) return std::nullopt;
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(type));
  if (!found) return std::nullopt;
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return std::nullopt;
  const DWORD size = SizeofResource(module, found);
  return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), size);
}

// Windows images carry their resources themselves: there is no table to fill.
void RegisterResource(std::uint16_t, std::uint16_t, const std::uint8_t*, std::size_t) {}

}  // namespace platform
