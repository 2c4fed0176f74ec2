/*
 * Range checks happen on the way in, so the atomic holds 1 to 64 and readers use it unchecked.
 */
#include "engine/job_threads.h"

#include <algorithm>
#include <atomic>

namespace zuv::engine {
namespace {

std::atomic<std::int32_t> g_threads{1};

}  // namespace

std::int32_t JobThreads() { return g_threads.load(); }

std::int32_t SetJobThreadsCommand(std::int32_t threads) {
  if (threads < 1) return 1;
  g_threads.store(std::min(threads, kMostJobThreads));
  return 0;
}

}  // namespace zuv::engine
