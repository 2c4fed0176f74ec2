#include "platform/processor_guard.h"

#include <csetjmp>
#include <csignal>
#include <mutex>

namespace platform {
namespace {

// The signals a faulting instruction raises: SIGILL for an unknown instruction, SIGSEGV
// for one the kernel has closed (a time-stamp counter turned off with PR_SET_TSC).
constexpr int kFaultSignals[] = {SIGILL, SIGSEGV, SIGBUS, SIGFPE};
constexpr int kSignalCount = sizeof kFaultSignals / sizeof kFaultSignals[0];

thread_local sigjmp_buf t_recovery;
thread_local volatile sig_atomic_t t_guarding = 0;
struct sigaction g_previous[kSignalCount];

// Signal actions are process-wide: one guarded run at a time installs and restores them.
std::mutex g_guardMutex;

void OnFault(int signal) {
  if (t_guarding) {
    t_guarding = 0;
    siglongjmp(t_recovery, 1);
  }
  // Another thread faulted while the guard was installed: give the signal back to
  // whoever handled it before; returning re-runs the faulting instruction under it.
  for (int i = 0; i < kSignalCount; ++i) {
    if (kFaultSignals[i] == signal) sigaction(signal, &g_previous[i], nullptr);
  }
}

}  // namespace

bool RunGuarded(GuardedCode code, void* context) {
  std::lock_guard<std::mutex> lock(g_guardMutex);
  struct sigaction guard {};
  guard.sa_handler = OnFault;
  sigemptyset(&guard.sa_mask);
  guard.sa_flags = SA_NODEFER;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kFaultSignals[i], &guard, &g_previous[i]);

  bool completed = false;
  if (sigsetjmp(t_recovery, 1) == 0) {
    t_guarding = 1;
    code(context);
    t_guarding = 0;
    completed = true;
  }
  for (int i = 0; i < kSignalCount; ++i) sigaction(kFaultSignals[i], &g_previous[i], nullptr);
  return completed;
}

}  // namespace platform
