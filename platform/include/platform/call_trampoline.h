// Calling the engine's entry point (zuv/engine.h): an address and three arguments in, one
// 32-bit result out (32-bit Windows: CallWindowProcA serves as the trampoline).
#pragma once

#include <cstdint>

namespace platform {

std::int32_t CallEntryPoint(void* entry, const void* name, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3);

}  // namespace platform
