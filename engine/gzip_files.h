// What a file job does with its files: gzip compression of a file (in one stream, or in
// blocks on several threads) and decompression of every member of a gzip file
// (engine/gzip_member.h), in blocks of 128 KiB and steps of 4096 bytes of source for
// compression, of at most 128 KiB of output for decompression (4096 bytes while paused),
// looking at the job's pause and cancel requests before each step (engine/file_jobs.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zuv::engine {

// The job bodies, run by the worker; each answers a job result code (zuv/job_results.h)
// and leaves "readerror" and "trailinggarbage" set for the data it met.
std::int32_t CompressFile(const char* sourcePath, const char* destPath);
std::int32_t UncompressFile(const char* sourcePath, const char* destPath);

// The header test of a decompression job on the first count bytes of its source: at
// least 20 bytes, the gzip magic and the deflate method.
bool IsGzipHeader(const unsigned char* head, std::size_t count);

}  // namespace zuv::engine
