#include "platform/thread.h"

#include <windows.h>

#include <new>

namespace platform {
namespace {

// Any object of this image: its address names the module (the engine DLL, or a program
// that links the platform layer statically).
const char kModuleAnchor = 0;

struct ThreadStart {
  ThreadEntry entry;
  void* context;
  HMODULE module;
};

// A reference on the image holding this code, so that a host unloading the library while
// a thread still runs its last instructions does not unmap them; the thread gives the
// reference back as it ends. Null when the reference cannot be taken.
HMODULE ReferenceOwnModule() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, &kModuleAnchor, &module)) return nullptr;
  return module;
}

DWORD WINAPI RunThread(LPVOID raw) {
  const ThreadStart start = *static_cast<ThreadStart*>(raw);
  delete static_cast<ThreadStart*>(raw);
  start.entry(start.context);
  if (start.module) FreeLibraryAndExitThread(start.module, 0);
  return 0;
}

}  // namespace

bool StartDetachedThread(ThreadEntry entry, void* context) {
  auto* start = new (std::nothrow) ThreadStart{entry, context, ReferenceOwnModule()};
  if (!start) return false;
  HANDLE thread = CreateThread(nullptr, 0, RunThread, start, 0, nullptr);
  if (!thread) {
    if (start->module) FreeLibrary(start->module);
    delete start;
    return false;
  }
  // Nobody waits for the thread: its handle is not needed.
  CloseHandle(thread);
  return true;
}

// DllMain receives DLL_THREAD_ATTACH and DLL_THREAD_DETACH for every thread.
bool SystemAnnouncesThreads() { return true; }

void SleepMilliseconds(std::uint32_t milliseconds) { Sleep(milliseconds); }

int CurrentThreadPriority() {
  const int priority = GetThreadPriority(GetCurrentThread());
  return priority == THREAD_PRIORITY_ERROR_RETURN ? THREAD_PRIORITY_NORMAL : priority;
}

void SetCurrentThreadPriority(int priority) { SetThreadPriority(GetCurrentThread(), priority); }

int HighestThreadPriority() { return THREAD_PRIORITY_HIGHEST; }

}  // namespace platform
