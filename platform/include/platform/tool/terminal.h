// The program's standard streams: whether one was closed when the program started,
// whether one is a terminal, which file one is, and binary transfer.
#pragma once

#include <optional>
#include <string>

namespace platform {

enum class StandardStream { Input, Output, Error };

// Call first in main, before anything is opened. Each standard stream that the program was
// started without (its descriptor closed) is opened on the null device instead, so that no
// file or pipe opened later takes its number and is then read or written as that stream;
// the program remembers which were closed.
void ReserveClosedStandardStreams();

// True when the stream was closed when the program started (ReserveClosedStandardStreams):
// what is written to it goes nowhere, and reading it finds nothing.
bool WasClosedAtStart(StandardStream stream);

// True when the stream is connected to a terminal (not a file or a pipe).
bool IsTerminal(StandardStream stream);

// True when both streams are connected to one and the same terminal (what one shows, the
// other's text would be drawn into).
bool IsSameTerminal(StandardStream first, StandardStream second);

// True when path leads to the very file the stream is connected to (standard output on
// /dev/null and the path /dev/null); false when either cannot be examined.
bool IsFileOfStream(const std::string& path, StandardStream stream);

// The width in columns of the terminal the stream is connected to, asked anew at each
// call (the window may have been resized); nothing when it is no terminal or the system
// cannot tell.
std::optional<int> TerminalColumns(StandardStream stream);

// Makes the stream carry bytes unchanged (no line-ending translation) where the system
// translates text streams.
void UseBinaryMode(StandardStream stream);

}  // namespace platform
