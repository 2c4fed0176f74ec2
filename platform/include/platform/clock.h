// The high-resolution performance counter.
#pragma once

#include <cstdint>

namespace platform {

// Current reading of the counter; false when the system has none.
bool QueryCounter(std::int64_t& reading);
// Counts per second; false when the system has no counter.
bool QueryCounterFrequency(std::int64_t& countsPerSecond);

}  // namespace platform
