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

// Job result codes, the answer of "getintret" once "status" reads 0; zuv's messages and
// exit statuses use these names.
//
// Done; also after "cancel". "readerror" and "trailinggarbage" tell about the data of a
// decompression, which ends with 0 even when the data was damaged.
inline constexpr std::int32_t kJobDone = 0;
// Compression: the source cannot be opened, a read failed, or it ended before the size it
// had when the job opened it (another program cut it short). The gzip destination is then
// complete, but holds only the part that was read.
inline constexpr std::int32_t kJobSourceUnreadable = 7;
// Compression: the gzip destination cannot be created, or it has become the source since
// the start command answered.
inline constexpr std::int32_t kJobDestinationNotGzipWritable = 8;
// Decompression: the source cannot be opened, has fewer than 20 bytes, or is not gzip
// with the deflate method.
inline constexpr std::int32_t kJobSourceNotGzip = 9;
// Decompression: the gzip reader could not be set up (out of memory).
inline constexpr std::int32_t kJobSourceNotGzipReadable = 10;
// Decompression: the destination cannot be created, or it has become the source since the
// start command answered.
inline constexpr std::int32_t kJobDestinationUnwritable = 11;
// Either: the destination could not be written completely (the disk is full).
inline constexpr std::int32_t kJobWriteFailed = 12;

}  // namespace zuv::engine
