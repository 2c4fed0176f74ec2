// The user's request to interrupt the program (Ctrl-C), noted instead of ending it, so
// that a long operation can stop cleanly.
#pragma once

namespace platform {

// From now on the first interrupt request is only noted; a second one ends the program
// as usual, so a program that stops responding can still be interrupted.
void WatchForInterrupt();

// True once an interrupt request has been noted since WatchForInterrupt.
bool InterruptRequested();

}  // namespace platform
