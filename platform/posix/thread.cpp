#include "platform/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace platform {
namespace {

struct ThreadStart {
  ThreadEntry entry;
  void* context;
};

void* RunThread(void* raw) {
  const ThreadStart start = *static_cast<ThreadStart*>(raw);
  delete static_cast<ThreadStart*>(raw);
  start.entry(start.context);
  return nullptr;
}

// On Linux the nice value can be set per thread, addressed by its kernel thread id.
id_t CurrentThreadId() { return static_cast<id_t>(syscall(SYS_gettid)); }

}  // namespace

bool StartDetachedThread(ThreadEntry entry, void* context) {
  auto* start = new (std::nothrow) ThreadStart{entry, context};
  if (!start) return false;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    delete start;
    return false;
  }
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const bool created = pthread_create(&thread, &attributes, RunThread, start) == 0;
  pthread_attr_destroy(&attributes);
  if (!created) delete start;
  return created;
}

bool SystemAnnouncesThreads() { return false; }

void SleepMilliseconds(std::uint32_t milliseconds) {
  timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// POSIX priorities are nice values, where lower means more urgent; the platform's
// "priority" is the nice value negated so that higher still means more urgent.
int CurrentThreadPriority() {
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, CurrentThreadId());
  return errno == 0 ? -nice : 0;
}

void SetCurrentThreadPriority(int priority) {
  const int ignored = setpriority(PRIO_PROCESS, CurrentThreadId(), -priority);
  (void)ignored;
}

// Nice -10: well above normal, short of the levels reserved for the system.
int HighestThreadPriority() { return 10; }

}  // namespace platform
