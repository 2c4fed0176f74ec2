// The library's entry notification: the system calls DllMain when the library is loaded
// and unloaded and whenever a thread of the process starts or ends. Linked only into the
// library that defines OnLibraryEvent.
#include "platform/library_entry.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH: OnLibraryEvent(platform::LibraryEvent::ProcessAttach); break;
    case DLL_THREAD_ATTACH: OnLibraryEvent(platform::LibraryEvent::ThreadAttach); break;
    case DLL_THREAD_DETACH: OnLibraryEvent(platform::LibraryEvent::ThreadDetach); break;
    case DLL_PROCESS_DETACH: OnLibraryEvent(platform::LibraryEvent::ProcessDetach); break;
    default: break;
  }
  return TRUE;
}
