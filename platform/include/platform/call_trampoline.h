// Calling a library's entry point of the window-procedure shape: an address and three
// arguments in, one 32-bit result out (Windows: CallWindowProcA serves as the trampoline).
#pragma once

#include <cstdint>

namespace platform {

std::int32_t CallEntryPoint(void* entry, const void* name, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3);

}  // namespace platform
