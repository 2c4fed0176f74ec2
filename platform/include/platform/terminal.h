// The program's standard streams: whether one is a terminal, and binary transfer.
#pragma once

#include <optional>

namespace platform {

enum class StandardStream { Input, Output, Error };

// True when the stream is connected to a terminal (not a file or a pipe).
bool IsTerminal(StandardStream stream);

// The width in columns of the terminal the stream is connected to, asked anew at each
// call (the window may have been resized); nothing when it is no terminal or the system
// cannot tell.
std::optional<int> TerminalColumns(StandardStream stream);

// Makes the stream carry bytes unchanged (no line-ending translation) where the system
// translates text streams.
void UseBinaryMode(StandardStream stream);

}  // namespace platform
