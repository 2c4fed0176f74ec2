// Debugger output: the channel a library uses to tell a debugger what happens to it.
#pragma once

namespace platform {

// Writes text to the debugger. On Windows this is OutputDebugStringA; elsewhere the text
// goes to standard error, but only while a tracer (debugger) is attached to the process.
void WriteDebugOutput(const char* text);

// Every text written is also handed to this hook when one is installed (tests capture
// the library's lines this way). nullptr removes it.
using DebugOutputHook = void (*)(const char* text);
void SetDebugOutputHook(DebugOutputHook hook);

}  // namespace platform
