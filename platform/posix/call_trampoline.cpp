#include "platform/call_trampoline.h"

namespace platform {

std::int32_t CallEntryPoint(void* entry, const void* name, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3) {
  using EntryPoint = std::int32_t (*)(const void*, std::intptr_t, std::intptr_t, std::intptr_t);
  return reinterpret_cast<EntryPoint>(entry)(name, a1, a2, a3);
}

}  // namespace platform
