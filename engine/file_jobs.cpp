#include "engine/file_jobs.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>

#include "engine/gzip_files.h"
#include "engine/job_state.h"
#include "engine/library_events.h"
#include "platform/file_identity.h"

namespace zuv::engine {
namespace {

constexpr std::uint32_t kPausedSleepMilliseconds = 50;

std::atomic<ThreadStarter> g_threadStarter{nullptr};

// The header settings, which a host may change from any thread, and the copy the job
// started last took of them.
std::mutex g_headerLock;
HeaderFields g_headerSettings;
HeaderFields g_jobHeader;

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
  // Creating the destination would empty the source before the job had read it. Asked
  // here, so the start command can refuse; the worker asks again once it holds the source.
  if (platform::IsSameFile(sourcePath, destPath)) return 1;
  JobState& job = Job();
  std::int32_t idle = 0;
  if (!job.Busy.compare_exchange_strong(idle, 1)) return 1;
  // Cleared here, before the worker exists, rather than by the worker: a "pause" or
  // "cancel" sent as soon as the start command has returned is kept for the job, and the
  // percentage never mixes this job's size with the previous job's progress.
  job.Paused.store(0);
  job.Cancelled.store(0);
  job.EndedByCancel.store(0);
  job.TotalBytes.store(0);
  job.DoneBytes.store(0);
  job.Direction.store(static_cast<std::int32_t>(direction));
  job.Result.store(0);
  std::strcpy(job.DestPath, destPath);
  std::strcpy(job.SourcePath, sourcePath);
  {
    const std::lock_guard lock(g_headerLock);
    g_jobHeader = g_headerSettings;
  }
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

std::int32_t SetHeaderNameCommand(const char* name) {
  if (name && !FitsJobPath(name)) return 1;
  const std::lock_guard lock(g_headerLock);
  std::strcpy(g_headerSettings.name, name ? name : "");
  return 0;
}

std::int32_t SetHeaderTimeCommand(std::uint32_t seconds) {
  const std::lock_guard lock(g_headerLock);
  g_headerSettings.time = seconds;
  return 0;
}

const HeaderFields& JobHeaderFields() { return g_jobHeader; }

void BeginJobBody() {
  JobState& job = Job();
  job.ReadError.store(0);
  job.TrailingGarbage.store(0);
}

std::optional<std::uint64_t> MeasureSource(const platform::FileStream& source) {
  const std::optional<std::uint64_t> size = source.Size();
  const bool counted = size && *size <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  Job().TotalBytes.store(counted ? static_cast<std::int32_t>(*size) : 0);
  return size;
}

bool ShouldStopBeforeStep() {
  JobState& job = Job();
  if (job.Paused.load() == 0) return false;
  platform::SleepMilliseconds(kPausedSleepMilliseconds);
  if (job.Cancelled.load() == 0) return false;
  // Every caller stops here, so this is the one place that knows the cancel took effect.
  job.EndedByCancel.store(1);
  return true;
}

std::int32_t PercentageOf(std::int32_t totalBytes, std::uint32_t doneBytes) {
  if (totalBytes == 0) return 0;
  // Each result is stored as a double, so a 32-bit x87 build rounds as SSE does: kept at
  // 80 bits, (100 / 97) * 97 would make 100 where double arithmetic makes 99.99...
  const volatile double quotient = 100.0 / totalBytes;
  const volatile double product = quotient * doneBytes;
  const double percentage = product;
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
