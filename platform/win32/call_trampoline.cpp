#include "platform/call_trampoline.h"

#include <windows.h>

namespace platform {

#if defined(_WIN64)
// A 64-bit entry point takes four pointer-wide slots. A window procedure's message slot is
// 32 bits there, and the first argument carries addresses, so the entry is called through
// its own type rather than through CallWindowProcA. Its pointer-wide result holds the
// 32-bit answer sign-extended.
std::int32_t CallEntryPoint(void* entry, const void* name, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3) {
  const auto interface1 = reinterpret_cast<EntryPoint>(entry);
  return static_cast<std::int32_t>(interface1(static_cast<const char*>(name), a1, a2, a3));
}
#else
// The entry point has the shape of a window procedure (four 32-bit slots, __stdcall), so
// CallWindowProcA can call it: the name rides in the window-handle slot.
std::int32_t CallEntryPoint(void* entry, const void* name, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3) {
  const auto procedure = reinterpret_cast<WNDPROC>(entry);
  const auto window = reinterpret_cast<HWND>(const_cast<void*>(name));
  return static_cast<std::int32_t>(
      CallWindowProcA(procedure, window, static_cast<UINT>(a1), static_cast<WPARAM>(a2), static_cast<LPARAM>(a3)));
}
#endif

}  // namespace platform
