/*
 * Passes each text to an optional hook first, then to the debugger.
 */
#include "platform/debug_output.h"

#include <windows.h>

#include <atomic>

namespace platform {
namespace {

std::atomic<DebugOutputHook> g_hook{nullptr};

}  // namespace

void WriteDebugOutput(const char* text) {
  // Loaded once, so a hook cleared by another thread cannot become null between test and call.
  if (DebugOutputHook hook = g_hook.load()) hook(text);
  OutputDebugStringA(text);
}

void SetDebugOutputHook(DebugOutputHook hook) { g_hook.store(hook); }

}  // namespace platform
