#include "platform/call_trampoline.h"

#include <windows.h>

namespace platform {

// The entry point has the shape of a window procedure (four 32-bit slots, __stdcall), so
// CallWindowProcA can call it: the name rides in the window-handle slot.
std::int32_t CallEntryPoint(void* entry, const void* name, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3) {
  const auto procedure = reinterpret_cast<WNDPROC>(entry);
  const auto window = reinterpret_cast<HWND>(const_cast<void*>(name));
  return static_cast<std::int32_t>(CallWindowProcA(procedure, window, static_cast<UINT>(a1), static_cast<WPARAM>(a2),
                                                   static_cast<LPARAM>(a3)));
}

}  // namespace platform
