// The life of the engine's one background file job: starting it on a worker thread, its
// progress, and the pause and cancel check between two steps of its work. What the job
// does with its files is engine/gzip_files.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/file_stream.h"
#include "platform/thread.h"

namespace zuv::engine {

// Start a job on a worker thread, with the pause and cancel requests and the progress
// counters cleared (a request sent once this has returned counts for the job). 0 when the
// job was started; 1 when nothing was started: a job is still running, a path is missing
// or longer than 255 characters, the destination is the source (one file, however the
// two paths reach it: same device and file number), or the worker could not be created.
std::int32_t StartCompressJob(const char* sourcePath, const char* destPath);
std::int32_t StartUncompressJob(const char* sourcePath, const char* destPath);

// Progress of the current or last job, 0 to 100.
std::int32_t JobPercentage();

// The percentage arithmetic: the quotient 100 / total first, then times done, truncated.
std::int32_t PercentageOf(std::int32_t totalBytes, std::uint32_t doneBytes);

// Replaces the way workers are started (tests make it fail); nullptr restores the real one.
using ThreadStarter = bool (*)(platform::ThreadEntry entry, void* context);
void SetJobThreadStarter(ThreadStarter starter);

// What a job's body tells its job and asks of it:
// Clears the flags about the source's data, as the body begins.
void BeginJobBody();
// Takes the size of the source as the job found it on opening, which progress is measured
// against (a size beyond the 32-bit counter, or none, a pipe's, gives no percentage), and
// answers it.
std::optional<std::uint64_t> MeasureSource(const platform::FileStream& source);
// Called before every step: while paused, waits one beat; then answers whether the job
// has been cancelled (a cancel pauses the job, so it is seen here at its next step).
bool ShouldStopBeforeStep();

}  // namespace zuv::engine
