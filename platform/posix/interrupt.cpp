#include "platform/interrupt.h"

#include <signal.h>

#include <atomic>

namespace platform {
namespace {

// Written from the signal handler: only a lock-free atomic is safe there.
std::atomic<bool> interruptRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void NoteInterrupt(int) { interruptRequested.store(true); }

}  // namespace

void WatchForInterrupt() {
  struct sigaction action {};
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND: the handler serves once, then SIGINT ends the program again.
  // The flag constants are unsigned where sa_flags is an int.
  action.sa_flags = static_cast<int>(SA_RESTART | SA_RESETHAND);
  sigaction(SIGINT, &action, nullptr);
}

bool InterruptRequested() { return interruptRequested.load(); }

}  // namespace platform
