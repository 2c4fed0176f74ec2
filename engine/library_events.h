// The debugger lines the engine writes when it is loaded and unloaded and when a thread
// starts or ends inside it.
#pragma once

#include "platform/library_entry.h"

namespace zuv::engine {

// "DLL_PROCESS_ATTACH \n" and its three siblings; nullptr for an unknown event.
const char* LibraryEventLine(platform::LibraryEvent event);

void AnnounceLibraryEvent(platform::LibraryEvent event);

}  // namespace zuv::engine
