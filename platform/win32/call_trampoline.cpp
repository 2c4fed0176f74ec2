#include "platform/call_trampoline.h"

namespace platform {

// The entry is called through its own type. On 64-bit Windows it takes four pointer-wide
// slots (a window procedure's message slot is 32 bits there, and the first argument
// carries addresses), and its pointer-wide result holds the 32-bit answer sign-extended.
// On 32-bit Windows it has the shape of a window procedure, so CallWindowProcA could call
// it with the same four values; the direct call is that same call without the system's
// message dispatcher, which costs far more than the call itself (under Wine most of a
// short operation's time).
std::int32_t CallEntryPoint(void* entry, const void* name, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3) {
  const auto interface1 = reinterpret_cast<EntryPoint>(entry);
  return static_cast<std::int32_t>(interface1(static_cast<const char*>(name), a1, a2, a3));
}

}  // namespace platform
