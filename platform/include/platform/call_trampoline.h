// Calling a library's entry point of the window-procedure shape: an address and three
// arguments in, one 32-bit result out (Windows: CallWindowProcA serves as the trampoline).
#pragma once

#include <cstdint>

namespace platform {

#if !defined(_WIN32)
// The entry point's type where no window procedure serves as the trampoline: a C function
// of a zero-terminated name and three pointer-wide arguments (the engine's interface1; the
// host checks that the two agree).
using EntryPoint = std::int32_t (*)(const char* name, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3);
#endif

std::int32_t CallEntryPoint(void* entry, const void* name, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3);

}  // namespace platform
