// The call bridge's trampoline under clang's function sanitizer, which aborts a call made
// through a pointer whose type is not the called function's. The stand-in has exactly the
// engine's interface1 type; the program answers 0 when the call arrived and came back.
#include <cstdint>

#include "platform/call_trampoline.h"
#include "zuv/engine.h"

extern "C" zuv_engine_result interface1(const char* name, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3) {
  return name[0] == 'n' && a1 == 1 && a2 == 2 && a3 == 3 ? 7 : 0;
}

int main() {
  const zuv_interface1_fn entry = &interface1;
  return platform::CallEntryPoint(reinterpret_cast<void*>(entry), "name", 1, 2, 3) == 7 ? 0 : 1;
}
