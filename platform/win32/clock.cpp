/*
 * Reads the performance counter and its rate; the difference of two readings divided by
 * countsPerSecond gives seconds.
 */
#include "platform/clock.h"

#include <windows.h>

namespace platform {

bool QueryCounter(std::int64_t& reading) {
  LARGE_INTEGER now;
  if (!QueryPerformanceCounter(&now)) return false;
  reading = now.QuadPart;
  return true;
}

bool QueryCounterFrequency(std::int64_t& countsPerSecond) {
  LARGE_INTEGER frequency;
  // A rate of 0 or less is refused, since callers divide by it.
  if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) return false;
  countsPerSecond = frequency.QuadPart;
  return true;
}

}  // namespace platform
