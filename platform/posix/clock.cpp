/*
 * Gives monotonic time as a 64-bit nanosecond count, with its fixed rate.
 */
#include "platform/clock.h"

#include <time.h>

namespace platform {

// The monotonic clock counts nanoseconds.
bool QueryCounter(std::int64_t& reading) {
  timespec now;
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return false;
  reading = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  return true;
}

bool QueryCounterFrequency(std::int64_t& countsPerSecond) {
  timespec resolution;
  if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0) return false;
  // The unit of QueryCounter's readings, whatever resolution the clock reports; clock_getres only
  // tests that the clock can be asked.
  countsPerSecond = 1000000000;
  return true;
}

}  // namespace platform
