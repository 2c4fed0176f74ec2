// The life of the engine's one background file job: starting it on a worker thread, its
// progress, and the pause and cancel check between two steps of its work. What the job
// does with its files is engine/gzip_files.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/job_state.h"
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

// "jobheadername" and "jobheadertime": the file name and modification time (seconds since
// 1970, 0 for none) that the compression jobs started after them write in their gzip
// header, until changed; none of either at load. A null or empty name is none. 0 when
// taken; 1 for a name longer than 255 bytes, which changes nothing.
std::int32_t SetHeaderNameCommand(const char* name);
std::int32_t SetHeaderTimeCommand(std::uint32_t seconds);

// The name and time the running job was started with ("" and 0: none). Written by the
// starter before the worker exists, read only by the worker.
struct HeaderFields {
  char name[kJobPathCapacity]{};
  std::uint32_t time = 0;
};
const HeaderFields& JobHeaderFields();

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
