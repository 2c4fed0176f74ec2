#include "zuv/file_job.h"

#include <algorithm>
#include <thread>

#include "host/engine_proxy.h"

namespace zuv {

class FileJob::Impl {
 public:
  Impl() { engine.Prepare(); }
  host::EngineProxy engine;
  bool decompression = false;
};

namespace {

ControlError JobNotStarted() {
  return ControlError(kErrorJobNotStarted,
                      "The engine did not start the job: a job is running, a path is longer than 255 bytes, the "
                      "destination is the source, the level is not 0 to 9, the thread count is below 1, or no worker "
                      "thread could be made");
}

}  // namespace

FileJob::FileJob(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FileJob::FileJob(FileJob&&) noexcept = default;
FileJob& FileJob::operator=(FileJob&&) noexcept = default;
FileJob::~FileJob() = default;

FileJob FileJob::Gzip(const std::string& source, const std::string& destination, int level) {
  return Gzip(source, destination, level, 1);
}

FileJob FileJob::Gzip(const std::string& source, const std::string& destination, int level, int threads) {
  auto impl = std::make_unique<Impl>();
  if (impl->engine.SetCompressionLevel(level) != 0) throw JobNotStarted();
  // Sent for every job, since the engine keeps the count for all that follow.
  if (impl->engine.SetJobThreads(threads) != 0) throw JobNotStarted();
  impl->engine.ClearFinished();
  if (impl->engine.StartGzip(source, destination) != 0) throw JobNotStarted();
  return FileJob(std::move(impl));
}

FileJob FileJob::Gunzip(const std::string& source, const std::string& destination) {
  auto impl = std::make_unique<Impl>();
  impl->decompression = true;
  impl->engine.ClearFinished();
  if (impl->engine.StartGunzip(source, destination) != 0) throw JobNotStarted();
  return FileJob(std::move(impl));
}

bool FileJob::Running() const { return impl_->engine.JobRunning(); }
int FileJob::Percent() const { return std::clamp(impl_->engine.JobPercentage(), 0, 100); }
void FileJob::Pause() { impl_->engine.PauseJob(); }
void FileJob::Resume() { impl_->engine.ResumeJob(); }
void FileJob::Cancel() { impl_->engine.CancelJob(); }

JobResult FileJob::Wait(const std::function<void(int percent)>& progress, std::chrono::milliseconds interval) {
  while (Running()) {
    if (progress) progress(Percent());
    std::this_thread::sleep_for(interval);
  }
  if (progress) progress(Percent());
  return Result();
}

JobResult FileJob::Result() const { return static_cast<JobResult>(impl_->engine.JobResult()); }
bool FileJob::DataDamaged() const { return impl_->decompression && impl_->engine.JobReadError() == 1; }
bool FileJob::TrailingGarbage() const { return impl_->decompression && impl_->engine.JobTrailingGarbage() == 1; }

}  // namespace zuv
