// JobState: everything the engine knows about its one file job.
//
// The calling thread and the job's worker share it without locks: every flag and counter
// is one atomic 32-bit word. The worker stores Result, then raises Finished, and clears
// Busy last (release), so a caller that reads Busy as 0 (acquire) sees every other field
// final.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zuv::engine {

inline constexpr std::size_t kJobPathCapacity = 256;  // 255 characters and the terminator

enum class JobDirection : std::int32_t { Compress = 0, Uncompress = 1 };

struct JobState {
  std::atomic<std::int32_t> Busy{0};
  std::atomic<std::int32_t> Direction{0};
  std::atomic<std::int32_t> Paused{0};
  std::atomic<std::int32_t> Cancelled{0};
  std::atomic<std::int32_t> EndedByCancel{0};  // the last job stopped at a cancel, before its end
  std::atomic<std::int32_t> Finished{0};
  std::atomic<std::int32_t> Result{0};
  std::atomic<std::int32_t> ReadError{0};        // the last decompression's data was damaged or cut short
  std::atomic<std::int32_t> TrailingGarbage{0};  // ... or complete, with bytes after it that start no member
  std::atomic<std::int32_t> TotalBytes{0};
  std::atomic<std::uint32_t> DoneBytes{0};
  // Written by the starter before the worker exists, read only by the worker.
  char SourcePath[kJobPathCapacity]{};
  char DestPath[kJobPathCapacity]{};
};

JobState& Job();

}  // namespace zuv::engine
