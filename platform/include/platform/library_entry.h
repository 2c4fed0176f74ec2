// The system's notifications to a dynamic library about its own life.
#pragma once

namespace platform {

enum class LibraryEvent { ProcessAttach, ThreadAttach, ThreadDetach, ProcessDetach };

}  // namespace platform

// Defined by the library whose image links the platform's library entry (the engine):
// called when the library is loaded and unloaded and, where the system reports them,
// when threads start and end.
void OnLibraryEvent(platform::LibraryEvent event);
