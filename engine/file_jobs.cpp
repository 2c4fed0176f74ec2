#include "file_jobs.h"

#include <atomic>
#include <cstring>
#include <limits>

#include "compression_level.h"
#include "gzip_file.h"
#include "job_state.h"
#include "library_events.h"
#include "platform/file_stream.h"

namespace zuv::engine {
namespace {

constexpr std::size_t kChunkSize = 4096;
constexpr std::uint32_t kPausedSleepMilliseconds = 50;
constexpr std::size_t kGzipHeaderTestMinimum = 20;

std::atomic<ThreadStarter> g_threadStarter{nullptr};

// Clears the read-error flag and measures the source.
void BeginJobBody(const char* sourcePath) {
  JobState& job = Job();
  job.ReadError.store(0);
  job.TotalBytes.store(FileLength(sourcePath));
}

// Called before every chunk: while paused, wait one beat; then answer whether the job
// has been cancelled (a cancel counts only while the job is paused).
bool ShouldStopBeforeChunk() {
  JobState& job = Job();
  if (job.Paused.load() == 0) return false;
  platform::SleepMilliseconds(kPausedSleepMilliseconds);
  return job.Cancelled.load() != 0;
}

void JobWorker(void*) {
  if (!platform::SystemAnnouncesThreads()) AnnounceLibraryEvent(platform::LibraryEvent::ThreadAttach);
  JobState& job = Job();
  const bool compress = job.Direction.load() == static_cast<std::int32_t>(JobDirection::Compress);
  const std::int32_t code =
      compress ? CompressFile(job.SourcePath, job.DestPath) : UncompressFile(job.SourcePath, job.DestPath);
  job.Result.store(code);
  job.Finished.store(1);
  job.Busy.store(0, std::memory_order_release);
  if (!platform::SystemAnnouncesThreads()) AnnounceLibraryEvent(platform::LibraryEvent::ThreadDetach);
}

bool FitsJobPath(const char* path) { return path && strnlen(path, kJobPathCapacity) < kJobPathCapacity; }

std::int32_t StartJob(JobDirection direction, const char* sourcePath, const char* destPath) {
  if (!FitsJobPath(sourcePath) || !FitsJobPath(destPath)) return 1;
  JobState& job = Job();
  std::int32_t idle = 0;
  if (!job.Busy.compare_exchange_strong(idle, 1)) return 1;
  // Cleared here, before the worker exists, rather than by the worker: a "pause" or
  // "cancel" sent as soon as the start command has returned is kept for the job, and the
  // percentage never mixes this job's size with the previous job's progress.
  job.Paused.store(0);
  job.Cancelled.store(0);
  job.TotalBytes.store(0);
  job.DoneBytes.store(0);
  job.Direction.store(static_cast<std::int32_t>(direction));
  job.Result.store(0);
  std::strcpy(job.DestPath, destPath);
  std::strcpy(job.SourcePath, sourcePath);
  const ThreadStarter starter = g_threadStarter.load();
  const bool started = starter ? starter(JobWorker, nullptr) : platform::StartDetachedThread(JobWorker, nullptr);
  if (!started) {
    job.Busy.store(0);
    return 1;
  }
  return 0;
}

}  // namespace

JobState& Job() {
  static JobState state;
  return state;
}

std::int32_t StartCompressJob(const char* sourcePath, const char* destPath) {
  return StartJob(JobDirection::Compress, sourcePath, destPath);
}

std::int32_t StartUncompressJob(const char* sourcePath, const char* destPath) {
  return StartJob(JobDirection::Uncompress, sourcePath, destPath);
}

std::int32_t CompressFile(const char* sourcePath, const char* destPath) {
  JobState& job = Job();
  BeginJobBody(sourcePath);
  // "wb" and the level digit: write, no translation, deflate level 0 (stored) to 9.
  const char mode[] = {'w', 'b', static_cast<char>('0' + CompressionLevel()), '\0'};

  // The source is opened first, so a missing source leaves an existing destination alone.
  platform::FileStream source;
  if (!source.Open(sourcePath, "rb")) return kJobSourceUnreadable;
  GzipFile destination(destPath, mode);
  if (!destination) return kJobDestinationNotGzipWritable;

  job.DoneBytes.store(0);
  bool writeFailed = false;
  unsigned char chunk[kChunkSize];
  while (!ShouldStopBeforeChunk()) {
    const std::size_t count = source.Read(chunk, sizeof chunk);
    if (count == 0) break;
    job.DoneBytes.fetch_add(static_cast<std::uint32_t>(count));
    if (gzwrite(destination.get(), chunk, static_cast<unsigned>(count)) != static_cast<int>(count)) {
      writeFailed = true;
      break;
    }
  }
  source.Close();
  if (!destination.Close()) writeFailed = true;
  return writeFailed ? kJobWriteFailed : kJobDone;
}

std::int32_t UncompressFile(const char* sourcePath, const char* destPath) {
  JobState& job = Job();
  BeginJobBody(sourcePath);
  if (CheckGzipHeader(sourcePath) != 0) return kJobSourceNotGzip;
  GzipFile source(sourcePath, "rb");
  if (!source) return kJobSourceNotGzipReadable;
  platform::FileStream destination;
  if (!destination.Open(destPath, "wb")) return kJobDestinationUnwritable;

  job.DoneBytes.store(0);
  bool writeFailed = false;
  unsigned char chunk[kChunkSize];
  while (!ShouldStopBeforeChunk()) {
    const int count = gzread(source.get(), chunk, sizeof chunk);
    // Damaged data, and data that ends before the gzip stream does (the reader's
    // Z_BUF_ERROR for an unexpected end of file), both count as a read error.
    int error = Z_OK;
    gzerror(source.get(), &error);
    if (error == Z_DATA_ERROR || error == Z_BUF_ERROR) job.ReadError.store(1);
    if (count < 1) break;
    // Progress counts compressed bytes consumed, measured against the compressed size.
    const z_off_t consumed = gzoffset(source.get());
    job.DoneBytes.store(consumed > 0 ? static_cast<std::uint32_t>(consumed) : 0);
    if (!destination.Write(chunk, static_cast<std::size_t>(count))) {
      writeFailed = true;
      break;
    }
  }
  if (!destination.Close()) writeFailed = true;
  source.Close();
  return writeFailed ? kJobWriteFailed : kJobDone;
}

std::int32_t CheckGzipHeader(const char* path) {
  platform::FileStream file;
  if (!file.Open(path, "rb")) return 3;
  unsigned char head[kChunkSize];
  const std::size_t count = file.Read(head, sizeof head);
  file.Close();
  if (count < kGzipHeaderTestMinimum) return 1;
  if (head[0] == 0x1F && head[1] == 0x8B) return head[2] == 8 ? 0 : 2;
  return 2;
}

std::int32_t FileLength(const char* path) {
  platform::FileStream file;
  if (!file.Open(path, "rb")) return 0;
  const long long length = file.Length();
  // A size that cannot be taken, or one beyond the 32-bit counters, reads as 0.
  if (length < 0 || length > std::numeric_limits<std::int32_t>::max()) return 0;
  return static_cast<std::int32_t>(length);
}

std::int32_t PercentageOf(std::int32_t totalBytes, std::uint32_t doneBytes) {
  if (totalBytes == 0) return 0;
  const double percentage = (100.0 / totalBytes) * doneBytes;
  // Held within 0..100 before converting, so no value can overflow the integer.
  if (percentage >= 100.0) return 100;
  if (percentage <= 0.0) return 0;
  return static_cast<std::int32_t>(percentage);
}

std::int32_t JobPercentage() {
  JobState& job = Job();
  return PercentageOf(job.TotalBytes.load(), job.DoneBytes.load());
}

void SetJobThreadStarter(ThreadStarter starter) { g_threadStarter.store(starter); }

}  // namespace zuv::engine
