// Background file jobs: gzip compression and decompression on a worker thread.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The job bodies, run by the worker; each answers a job result code (job_state.h) and
// leaves "readerror" and "trailinggarbage" set for the data it met.
std::int32_t CompressFile(const char* sourcePath, const char* destPath);
std::int32_t UncompressFile(const char* sourcePath, const char* destPath);

// The header test of a decompression job on the first count bytes of its source. 0: gzip
// with the deflate method; 1: fewer than 20 bytes; 2: not gzip or another method.
std::int32_t CheckGzipHeader(const unsigned char* head, std::size_t count);

// The percentage arithmetic: the quotient 100 / total first, then times done, truncated.
std::int32_t PercentageOf(std::int32_t totalBytes, std::uint32_t doneBytes);

// Replaces the way workers are started (tests make it fail); nullptr restores the real one.
using ThreadStarter = bool (*)(platform::ThreadEntry entry, void* context);
void SetJobThreadStarter(ThreadStarter starter);

}  // namespace zuv::engine
