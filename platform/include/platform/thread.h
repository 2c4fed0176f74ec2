// Threads and sleeping.
#pragma once

#include <cstdint>

namespace platform {

using ThreadEntry = void (*)(void* context);

// Runs entry(context) on a new thread that nobody waits for. False when the thread
// cannot be created (entry is then never called).
bool StartDetachedThread(ThreadEntry entry, void* context);

// True where the system itself tells a library about every thread that starts and ends
// (Windows' DllMain); elsewhere a library announces its own threads.
bool SystemAnnouncesThreads();

void SleepMilliseconds(std::uint32_t milliseconds);

// The calling thread's scheduling priority, in the platform's own units.
int CurrentThreadPriority();
// Sets the calling thread's priority; a refusal by the system is ignored.
void SetCurrentThreadPriority(int priority);
// The platform's value for "highest" (Windows' THREAD_PRIORITY_HIGHEST).
int HighestThreadPriority();

}  // namespace platform
