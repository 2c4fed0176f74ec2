// zlib streams of the gzip file jobs, ended when they go out of scope.
#pragma once

#include <zlib.h>

namespace zuv::engine {

// zlib's window bits for a 32 KiB window with the gzip header and trailer (15 + 16), and
// for raw deflate data with no wrapper at all (the parallel job's blocks, the members'
// data that the decompression job reads).
inline constexpr int kGzipWindowBits = 15 + 16;
inline constexpr int kRawWindowBits = -15;

// An inflate stream over raw deflate data (kRawWindowBits), or over gzip members (header,
// deflate data, CRC-32 and length) with kGzipWindowBits.
class Inflater {
 public:
  explicit Inflater(int windowBits) : ready_(inflateInit2(&stream_, windowBits) == Z_OK) {}
  ~Inflater() {
    if (ready_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // False when zlib could not set the stream up (out of memory).
  explicit operator bool() const { return ready_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ready_;
};

// A deflate stream that writes one gzip member, with zlib's plain header (no name, no
// time, unless deflateSetHeader is given them), or with kRawWindowBits raw deflate data;
// zlib's usual memory level either way.
class Deflater {
 public:
  explicit Deflater(int level, int windowBits = kGzipWindowBits)
      : ready_(deflateInit2(&stream_, level, Z_DEFLATED, windowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) == Z_OK) {}
  ~Deflater() {
    if (ready_) deflateEnd(&stream_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // False when zlib could not set the stream up (out of memory).
  explicit operator bool() const { return ready_; }
  z_stream& stream() { return stream_; }

 private:
  static constexpr int kMemoryLevel = 8;
  z_stream stream_{};
  bool ready_;
};

}  // namespace zuv::engine
