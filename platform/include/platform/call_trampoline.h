// Calling the engine's entry point (zuv/engine.h): an address and three arguments in, one
// 32-bit result out, through the entry's own function type.
#pragma once

#include <cstdint>

namespace platform {

// The entry point's type: a function of a zero-terminated name and three pointer-wide
// arguments, answering 32 bits (Linux, 32-bit Windows, where it is __stdcall and has the
// window-procedure shape) or a pointer-wide value that holds them (64-bit Windows). It is
// the engine's interface1 type; the host checks that the two agree.
#if !defined(_WIN32)
using EntryPoint = std::int32_t (*)(const char* name, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3);
#elif defined(_WIN64)
using EntryPoint = std::intptr_t (*)(const char* name, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3);
#else
using EntryPoint = std::int32_t(__stdcall*)(const char* name, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3);
#endif

std::int32_t CallEntryPoint(void* entry, const void* name, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3);

}  // namespace platform
