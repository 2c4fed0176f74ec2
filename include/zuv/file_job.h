// Background gzip file jobs through the engine that ZUVStringCompress carries: typed calls
// instead of command texts, so that a misspelt command cannot silently answer 0.
//
// The engine runs one job at a time in the whole process, on a worker thread of its own.
// A FileJob is the caller's handle on the job it started; its calls may come from any
// thread, one at a time. While the job runs they are answered from the engine's job state;
// once it has ended, its result, percentage and flags are taken once and kept, so a job
// started later (which the engine then runs) changes none of them, and Pause, Resume and
// Cancel no longer reach the engine. That holds for the jobs started through FileJob (and
// the C interface and the Python module over it), not for jobs a program starts by sending
// the engine's commands itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "zuv/api.h"
#include "zuv/control_error.h"
#include "zuv/job_results.h"

namespace zuv {

enum class JobResult : std::int32_t {
  Done = ZUV_JOB_DONE,
  SourceUnreadable = ZUV_JOB_SOURCE_UNREADABLE,
  GzipDestinationUnwritable = ZUV_JOB_GZIP_DESTINATION_UNWRITABLE,
  SourceNotGzip = ZUV_JOB_SOURCE_NOT_GZIP,
  GzipSourceUnreadable = ZUV_JOB_GZIP_SOURCE_UNREADABLE,
  DestinationUnwritable = ZUV_JOB_DESTINATION_UNWRITABLE,
  WriteIncomplete = ZUV_JOB_WRITE_INCOMPLETE,
};

// What a compression writes in the gzip header besides zlib's plain fields: the original
// file's name (its base name as gzip stores it, at most 255 bytes, no zero byte; "" for
// none) and its modification time in seconds since 1970 (0 for none). Without them the
// header holds neither.
struct GzipHeaderFields {
  std::string name;
  std::uint32_t modified = 0;
};

class ZUV_API FileJob {
 public:
  // Starts compressing source into the gzip file destination at deflate level 0..9, or
  // decompressing the gzip file source into destination. Throws ControlError 5001 when the
  // engine cannot be prepared, and ControlError 5004 when the engine did not start the job:
  // a job is running, a path is longer than 255 bytes, the destination is the source, the
  // level is outside 0..9, the thread count (below) is under 1, or no worker thread could
  // be made. The gzip header holds no name and no time.
  static FileJob Gzip(const std::string& source, const std::string& destination, int level = 6);
  // The same, compressing on threads threads (1 to 64; more are taken as 64): the source
  // is cut into blocks that are compressed side by side into one gzip member, a little
  // larger than one thread makes it. Progress then moves as blocks (128 KiB of source)
  // are written, Pause slows their writing as it slows a one-thread job, and Cancel keeps
  // the whole blocks written so far. A count below 1 throws ControlError 5004.
  // Decompression always runs on one thread.
  static FileJob Gzip(const std::string& source, const std::string& destination, int level, int threads);
  // The same, with the name and time in the gzip header; a name longer than 255 bytes
  // throws ControlError 5004.
  static FileJob Gzip(const std::string& source, const std::string& destination, int level, int threads,
                      const GzipHeaderFields& header);
  static FileJob Gunzip(const std::string& source, const std::string& destination);

  FileJob(FileJob&&) noexcept;
  FileJob& operator=(FileJob&&) noexcept;
  ~FileJob();

  bool Running() const;
  // 0..100. Compression counts the source read; decompression compares what was written
  // with the gzip file's size, so it may pass 100 before the end (held at 100).
  int Percent() const;
  // Pause slows the job to one 4096-byte chunk per 50 ms; Cancel pauses the job and stops
  // it at the next chunk (within about 50 ms), leaving what was written so far: a
  // compression's gzip file then ends its member after the part read, a decompression's
  // destination holds the data restored so far. The result is then Done and Cancelled()
  // true. On a job that has ended they do nothing.
  void Pause();
  void Resume();
  void Cancel();

  // Waits for the end, calling progress (if given) with the percentage every interval.
  JobResult Wait(const std::function<void(int percent)>& progress = {},
                 std::chrono::milliseconds interval = std::chrono::milliseconds(50));
  // The result once Running() is false.
  JobResult Result() const;
  // Decompression only: the data did not end with a complete gzip member (damaged or cut
  // short); the destination holds what came before.
  bool DataDamaged() const;
  // Decompression only: the data was complete, but bytes that start no member followed.
  // Zeros up to the end of the file (a tape's padding of its last block) do not count.
  bool TrailingGarbage() const;
  // The job ended because Cancel stopped it, so the destination holds only a part (false
  // while it runs, and when Cancel came after its end).
  bool Cancelled() const;

 private:
  class Impl;
  explicit FileJob(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zuv
