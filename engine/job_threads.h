// JobThreads: how many threads a gzip compression job may use, 1 to 64, 1 at load.
#pragma once

#include <cstdint>

namespace zuv::engine {

inline constexpr std::int32_t kMostJobThreads = 64;

// The count the next compression job reads when it begins (decompression uses one thread).
std::int32_t JobThreads();

// "jobthreads": 0 when the count was taken (above 64 it is taken as 64); 1 for a count
// below 1, which changes nothing.
std::int32_t SetJobThreadsCommand(std::int32_t threads);

}  // namespace zuv::engine
