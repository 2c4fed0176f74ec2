// The walk that tells which zlib streams zlib's inflate decodes to their end.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "zlib_stream_scan.h"


namespace zuv::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes SampleText(std::size_t n) {
  Bytes bytes;
  for (int line = 0; bytes.size() < n; ++line) {
    const std::string text = "line " + std::to_string(line % 97) + " of the sample text, " + std::to_string(line * 7919) + "\n";
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  bytes.resize(n);
  return bytes;
}

// A stream made by zlib itself: zlib format for windowBits 15, gzip for 31, with a preset
// dictionary when one is given.
Bytes DeflateStream(const Bytes& data, int level = Z_DEFAULT_COMPRESSION, int strategy = Z_DEFAULT_STRATEGY,
                    int windowBits = 15, const Bytes& dictionary = {}) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, strategy) != Z_OK) return {};
  if (!dictionary.empty()) deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size()));
  Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const bool complete = deflate(&stream, Z_FINISH) == Z_STREAM_END;
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return complete ? out : Bytes{};
}

TEST(ZlibStreamScan, FindsTheSizeOfWholeStreamsWithinTheLimit) {
  const Bytes data = SampleText(80000);
  const std::size_t n = data.size();
  struct Case {
    const char* what;
    Bytes stream;
  };
  const Case cases[] = {{"dynamic codes", DeflateStream(data)},
                        {"fixed codes", DeflateStream(data, 6, Z_FIXED)},
                        {"stored blocks", DeflateStream(data, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t m = c.stream.size();
    EXPECT_EQ(ScanZlibStream(c.stream.data(), m, static_cast<std::uint32_t>(n)), n);
    EXPECT_EQ(ScanZlibStream(c.stream.data(), m, 0xFFFFFFFF), n);
    EXPECT_EQ(ScanZlibStream(c.stream.data(), m, static_cast<std::uint32_t>(n - 1)), std::nullopt);
    EXPECT_EQ(ScanZlibStream(c.stream.data(), m - 1, 0xFFFFFFFF), std::nullopt);
    Bytes withTail = c.stream;
    withTail.insert(withTail.end(), 100, 0xFF);
    EXPECT_EQ(ScanZlibStream(withTail.data(), withTail.size(), 0xFFFFFFFF), n);
  }
  const Bytes empty = DeflateStream({});
  EXPECT_EQ(ScanZlibStream(empty.data(), empty.size(), 0), 0u);
  EXPECT_EQ(ScanZlibStream(nullptr, 0, 100), std::nullopt);
}

}  // namespace
}  // namespace zuv::engine
