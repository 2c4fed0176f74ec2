// Streams made by zlib itself, for the engine's codec and inflate tests.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace zuv::engine {

// A complete deflate stream of data: zlib format for windowBits 15, gzip for 31, with a
// preset dictionary when one is given; empty when zlib could not make it.
inline std::vector<std::uint8_t> DeflateStream(const std::vector<std::uint8_t>& data, int level = Z_DEFAULT_COMPRESSION,
                                               int strategy = Z_DEFAULT_STRATEGY, int windowBits = 15,
                                               const std::vector<std::uint8_t>& dictionary = {}) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, strategy) != Z_OK) return {};
  if (!dictionary.empty()) deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size()));
  std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(data.size())));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const bool complete = deflate(&stream, Z_FINISH) == Z_STREAM_END;
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return complete ? out : std::vector<std::uint8_t>{};
}

}  // namespace zuv::engine
