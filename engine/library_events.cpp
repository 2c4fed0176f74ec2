/*
 * Maps a library event to a fixed text line and passes it to the debug output, keeping no state.
 */
#include "engine/library_events.h"

#include "platform/debug_output.h"

namespace zuv::engine {

const char* LibraryEventLine(platform::LibraryEvent event) {
  switch (event) {
    case platform::LibraryEvent::ProcessAttach: return "DLL_PROCESS_ATTACH \n";
    case platform::LibraryEvent::ThreadAttach: return "DLL_THREAD_ATTACH \n";
    case platform::LibraryEvent::ThreadDetach: return "DLL_THREAD_DETACH \n";
    case platform::LibraryEvent::ProcessDetach: return "DLL_PROCESS_DETACH \n";
  }
  // A value outside the four cases ends here, and AnnounceLibraryEvent writes nothing.
  return nullptr;
}

// Gzip helper threads call this directly when SystemAnnouncesThreads() is false.
void AnnounceLibraryEvent(platform::LibraryEvent event) {
  if (const char* line = LibraryEventLine(event)) platform::WriteDebugOutput(line);
}

}  // namespace zuv::engine

void OnLibraryEvent(platform::LibraryEvent event) { zuv::engine::AnnounceLibraryEvent(event); }
