// The engine's command table: interface1 dispatches on the command name.
#pragma once

#include <cstdint>

namespace zuv::engine {

// Runs the command named by the zero-terminated text at name with arguments a1, a2, a3
// and answers its result; a name that matches no row answers 0 and changes nothing. The
// name is never read beyond its own terminator.
std::int32_t Dispatch(const char* name, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3);

}  // namespace zuv::engine
