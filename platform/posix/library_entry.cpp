// Load and unload notifications of a shared library: the equivalent of DllMain's
// process attach and detach. Linked only into the library that defines OnLibraryEvent.
#include "platform/library_entry.h"

namespace {

__attribute__((constructor)) void LibraryLoaded() { OnLibraryEvent(platform::LibraryEvent::ProcessAttach); }

__attribute__((destructor)) void LibraryUnloaded() { OnLibraryEvent(platform::LibraryEvent::ProcessDetach); }

}  // namespace
