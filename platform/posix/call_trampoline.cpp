#include "platform/call_trampoline.h"

namespace platform {

// The entry point is called through its own function type, the name as the zero-terminated
// text it is.
std::int32_t CallEntryPoint(void* entry, const void* name, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3) {
  const auto interface1 = reinterpret_cast<EntryPoint>(entry);
  return interface1(static_cast<const char*>(name), a1, a2, a3);
}

}  // namespace platform
