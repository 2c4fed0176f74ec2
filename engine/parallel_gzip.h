// One gzip member made of blocks that are compressed side by side on several threads.
//
// Each block is raw deflate data primed with the 32 KiB of input before it (so it matches
// as well as one stream would) and, but for the last, ended on a byte boundary with a
// sync flush, so the blocks joined in order are one deflate stream. The blocks' CRC-32s
// are combined into the trailer's. The member reads as any other: one header (zlib's, as
// the one-thread job writes it, with the file's name and time when they are given), the
// data, the CRC-32 and the length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zuv::engine {

// What a gzip header may tell of the original file: its name (nullptr or "" for none) and
// its modification time in seconds since 1970 (0 for none).
struct GzipNameAndTime {
  const char* name = nullptr;
  std::uint32_t time = 0;
};

// The header a member begins with: zlib's plain one for this level (which tells the level
// in its extra flags), with the name (the FNAME flag and the name, zero-terminated) and
// the time (MTIME) when given. Empty when zlib could not set a stream up.
std::vector<unsigned char> GzipHeader(int level, const GzipNameAndTime& fields = {});

// Source bytes of one block.
inline constexpr std::size_t kParallelBlockSize = 128 * 1024;

// What the member is read from and written to; all three are called on the thread that
// runs the compression, never on its helper threads.
struct BlockStreams {
  // Fills data with up to size bytes; fewer only at the end of the source (or on an error).
  std::function<std::size_t(unsigned char* data, std::size_t size)> read;
  // Called before a block's data is written, with its size in source bytes; false stops
  // there: the member is ended without that block or any after it.
  std::function<bool(std::size_t sourceBytes)> admit;
  // Takes bytes of the member; false when they could not all be written.
  std::function<bool(const unsigned char* data, std::size_t size)> write;
};

enum class BlocksEnding {
  Complete,     // the whole source is in the member
  Stopped,      // admit said stop; the member holds the blocks before, and is complete
  WriteFailed,  // write failed (or deflate did): the member is unfinished
};

struct BlocksResult {
  BlocksEnding ending;
  std::uint64_t bytesRead;  // from the source
};

class ParallelGzip {
 public:
  // Sets up one deflate stream at level (0..9) for each of threads (at least 1) helpers;
  // the member's header holds fields.
  ParallelGzip(int level, int threads, const GzipNameAndTime& fields = {});
  ~ParallelGzip();
  ParallelGzip(const ParallelGzip&) = delete;
  ParallelGzip& operator=(const ParallelGzip&) = delete;

  // False when zlib could not set a stream up (out of memory).
  explicit operator bool() const;

  // Writes the member of everything read. At most two blocks a thread are held at once,
  // so memory stays bounded whatever the source's size. The helper threads end before
  // this returns; when none can be started, the calling thread compresses every block.
  BlocksResult Run(const BlockStreams& streams);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zuv::engine
