// ByteCompress's stream is the one zlib's compress2 writes at level 6, byte for byte: for
// a fixed set of inputs, the container is the header and then exactly compress2's output,
// and that output is the one recorded here (its length and CRC-32), so that a change of
// deflate, of its level or settings, or of the zlib it is built with, shows.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/control/control_test_support.h"

namespace {

using zuv::ByteArray;
using zuv_control_test::Bytes;
using zuv_control_test::OperationsTest;

// The same bytes on every platform: a linear congruential generator's high bytes.
Bytes Noise(std::size_t size) {
  Bytes bytes(size);
  std::uint32_t state = 12345;
  for (std::uint8_t& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

// Text whose words vary, so deflate builds dynamic codes and ends blocks of its own.
Bytes Prose(std::size_t size) {
  static const char* const kWords[] = {"the ",     "container ", "holds ", "a ",     "stream ",   "of ",
                                       "deflate ", "data, ",     "and ",   "its ",   "checksum ", "tells ",
                                       "whether ", "it ",        "came ",  "back.\n"};
  Bytes bytes;
  std::uint32_t state = 7;
  while (bytes.size() < size) {
    state = state * 1103515245u + 12345u;
    const std::string word = kWords[(state >> 16) % 16];
    bytes.insert(bytes.end(), word.begin(), word.end());
  }
  bytes.resize(size);
  return bytes;
}

struct Golden {
  const char* name;
  Bytes input;
  std::string header;        // "ZUV3,<checksum>,"
  std::size_t streamLength;  // compress2's output at level 6
  std::uint32_t streamCrc;
};

std::uint32_t Crc32Of(const Bytes& bytes) {
  return static_cast<std::uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

Bytes Compress2(const Bytes& input) {
  Bytes stream(compressBound(static_cast<uLong>(input.size())));
  uLongf length = static_cast<uLongf>(stream.size());
  EXPECT_EQ(compress2(stream.data(), &length, input.data(), static_cast<uLong>(input.size()), 6), Z_OK);
  stream.resize(length);
  return stream;
}

class CompressGolden : public OperationsTest {};

// The container is its header, then compress2's stream, which is the one recorded.
TEST_F(CompressGolden, ByteCompressWritesZlibsLevelSixStream) {
  const Golden goldens[] = {
      {"one zero byte", Bytes{0x00}, "ZUV1,0,", 9, 0x19C6D804},
      {"abc", zuv_control_test::BytesOf("abc"), "ZUV3,24A0126,", 11, 0x8E7CBB5D},
      {"1000 blanks", Bytes(1000, ' '), "ZUV1000,6FD87D00,", 17, 0x65535107},
      {"prose 300000", Prose(300000), "ZUV300000,3F9428BC,", 47761, 0xE10F9900},
      {"noise 70000 (stored blocks)", Noise(70000), "ZUV70000,2C86045F,", 70031, 0xCDAE7F95},
      {"zeros 1 MiB", Bytes(1 << 20, 0), "ZUV1048576,0,", 1039, 0x8ED98925},
  };
  for (const Golden& golden : goldens) {
    SCOPED_TRACE(golden.name);
    ByteArray container;
    ASSERT_EQ(control_->ByteCompress(golden.input, container), 0);
    const Bytes stream = Compress2(golden.input);
    EXPECT_EQ(stream.size(), golden.streamLength);
    EXPECT_EQ(Crc32Of(stream), golden.streamCrc);
    Bytes expected(golden.header.begin(), golden.header.end());
    expected.insert(expected.end(), stream.begin(), stream.end());
    EXPECT_TRUE(*container == expected) << "the container differs from its header and compress2's stream";
  }
}

}  // namespace
