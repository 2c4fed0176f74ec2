#include "platform/debug_output.h"

#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

std::atomic<DebugOutputHook> g_hook{nullptr};

// A process is being traced when the "TracerPid:" line of /proc/self/status is not 0.
bool TracerAttached() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return false;
  char line[256];
  bool traced = false;
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      const char* value = line + 10;
      while (*value == ' ' || *value == '\t') ++value;
      traced = *value != '0';
      break;
    }
  }
  std::fclose(status);
  return traced;
}

}  // namespace

void WriteDebugOutput(const char* text) {
  if (DebugOutputHook hook = g_hook.load()) hook(text);
  if (TracerAttached()) {
    // One write call, so the line is not interleaved with other output.
    const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
  }
}

void SetDebugOutputHook(DebugOutputHook hook) { g_hook.store(hook); }

}  // namespace platform
