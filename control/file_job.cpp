#include "zuv/file_job.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>

#include "host/engine_proxy.h"

namespace zuv {

namespace {

// What a job answers once it has ended. The engine keeps the state of one job only, which
// the next job started overwrites, so each job takes its answers once and keeps them.
struct JobOutcome {
  JobResult result;
  int percent;
  bool damaged;
  bool trailingGarbage;
  bool cancelled;
};

// A job this process started, with its outcome once taken.
struct StartedJob {
  StartedJob() { engine.Prepare(); }
  StartedJob(const StartedJob&) = delete;
  StartedJob& operator=(const StartedJob&) = delete;
  ~StartedJob();
  // True once the job has ended, its outcome then kept. Called with g_jobs held.
  bool Ended();

  host::EngineProxy engine;
  bool decompression = false;
  std::optional<JobOutcome> outcome;
};

// Guards every job's outcome and the latest job: the one the engine runs or ran last, the
// only one whose answers the engine may still hold.
std::mutex g_jobs;
StartedJob* g_latest = nullptr;

StartedJob::~StartedJob() {
  const std::lock_guard lock(g_jobs);
  if (g_latest == this) g_latest = nullptr;
}

bool StartedJob::Ended() {
  if (outcome) return true;
  if (engine.JobRunning()) return false;
  outcome = JobOutcome{static_cast<JobResult>(engine.JobResult()), std::clamp(engine.JobPercentage(), 0, 100),
                       decompression && engine.JobReadError() == 1, decompression && engine.JobTrailingGarbage() == 1,
                       engine.JobCancelled() == 1};
  return true;
}

// Starts job with start(), once the latest job has taken its outcome (a job that still
// runs keeps the engine from starting another).
template <typename Start>
bool StartAfterTheLatest(StartedJob& job, Start start) {
  const std::lock_guard lock(g_jobs);
  if (g_latest && !g_latest->Ended()) return false;
  if (!start()) return false;
  g_latest = &job;
  return true;
}

// The outcome of a job that has ended; while it runs, what the engine answers then.
JobOutcome OutcomeOrRunning(StartedJob& job) {
  const std::lock_guard lock(g_jobs);
  if (job.Ended()) return *job.outcome;
  return JobOutcome{JobResult::Done, std::clamp(job.engine.JobPercentage(), 0, 100), false, false, false};
}

// Requests reach the engine only while the job runs: once it has ended, they would act on
// the next job.
void SendWhileRunning(StartedJob& job, void (host::EngineProxy::*request)()) {
  const std::lock_guard lock(g_jobs);
  if (!job.Ended()) (job.engine.*request)();
}

ControlError JobNotStarted() {
  return ControlError(kErrorJobNotStarted,
                      "The engine did not start the job: a job is running, a path is longer than 255 bytes, the "
                      "destination is the source, the level is not 0 to 9, the thread count is below 1, the header's "
                      "name is longer than 255 bytes, or no worker thread could be made");
}

}  // namespace

class FileJob::Impl : public StartedJob {};

FileJob::FileJob(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// A job that has been moved from has no Impl left, so it may only be destroyed or assigned to.
FileJob::FileJob(FileJob&&) noexcept = default;
FileJob& FileJob::operator=(FileJob&&) noexcept = default;
FileJob::~FileJob() = default;

FileJob FileJob::Gzip(const std::string& source, const std::string& destination, int level) {
  return Gzip(source, destination, level, 1);
}

FileJob FileJob::Gzip(const std::string& source, const std::string& destination, int level, int threads) {
  return Gzip(source, destination, level, threads, GzipHeaderFields{});
}

FileJob FileJob::Gzip(const std::string& source, const std::string& destination, int level, int threads,
                      const GzipHeaderFields& header) {
  auto impl = std::make_unique<Impl>();
  host::EngineProxy& engine = impl->engine;
  const bool started = StartAfterTheLatest(*impl, [&] {
    if (engine.SetCompressionLevel(level) != 0) return false;
    // Sent for every job, since the engine keeps the count for all that follow.
    if (engine.SetJobThreads(threads) != 0) return false;
    if (engine.SetHeaderName(header.name) != 0) return false;
    engine.SetHeaderTime(header.modified);
    engine.ClearFinished();
    return engine.StartGzip(source, destination) == 0;
  });
  if (!started) throw JobNotStarted();
  return FileJob(std::move(impl));
}

FileJob FileJob::Gunzip(const std::string& source, const std::string& destination) {
  auto impl = std::make_unique<Impl>();
  impl->decompression = true;
  host::EngineProxy& engine = impl->engine;
  const bool started = StartAfterTheLatest(*impl, [&] {
    engine.ClearFinished();
    return engine.StartGunzip(source, destination) == 0;
  });
  if (!started) throw JobNotStarted();
  return FileJob(std::move(impl));
}

bool FileJob::Running() const {
  const std::lock_guard lock(g_jobs);
  return !impl_->Ended();
}

int FileJob::Percent() const { return OutcomeOrRunning(*impl_).percent; }

void FileJob::Pause() { SendWhileRunning(*impl_, &host::EngineProxy::PauseJob); }
void FileJob::Resume() { SendWhileRunning(*impl_, &host::EngineProxy::ResumeJob); }
void FileJob::Cancel() { SendWhileRunning(*impl_, &host::EngineProxy::CancelJob); }

JobResult FileJob::Wait(const std::function<void(int percent)>& progress, std::chrono::milliseconds interval) {
  // Blocks the calling thread and runs the callback on it between polls. The end of the job may be
  // noticed up to about one interval late.
  while (Running()) {
    if (progress) progress(Percent());
    std::this_thread::sleep_for(interval);
  }
  // Reports once more after the end, so a job that finishes before the first poll still gets one
  // progress call.
  if (progress) progress(Percent());
  return Result();
}

JobResult FileJob::Result() const { return OutcomeOrRunning(*impl_).result; }
bool FileJob::DataDamaged() const { return OutcomeOrRunning(*impl_).damaged; }
bool FileJob::TrailingGarbage() const { return OutcomeOrRunning(*impl_).trailingGarbage; }
bool FileJob::Cancelled() const { return OutcomeOrRunning(*impl_).cancelled; }

}  // namespace zuv
