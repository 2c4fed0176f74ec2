// The in-memory codec commands, driven through the command table as callers drive them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/codec.h"
#include "engine/command_table.h"
#include "engine/compression_level.h"
#include "tests/engine/deflate_stream.h"
#include "tests/support/sample_data.h"

namespace zuv::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::RandomBytes;
using testing::SampleText;

// Destination bytes start out as this value, so bytes the codec must not write can be checked.
constexpr std::uint8_t kUntouched = 0xEE;
// Room after the capacity in every destination buffer, to see writes beyond the capacity.
constexpr std::size_t kMargin = 32;

const Bytes kAbc = {'a', 'b', 'c'};
const Bytes kAbcStream = {0x78, 0x9C, 0x4B, 0x4C, 0x4A, 0x06, 0x00, 0x02, 0x4D, 0x01, 0x27};
const Bytes kEmptyStream = {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};

std::intptr_t Address(const void* p) { return reinterpret_cast<std::intptr_t>(p); }
std::intptr_t Count(std::size_t n) { return static_cast<std::intptr_t>(n); }
std::int32_t Command(const char* name, std::intptr_t a1 = 0, std::intptr_t a2 = 0) { return Dispatch(name, a1, a2, 0); }
std::uint32_t CompressedLength() { return static_cast<std::uint32_t>(Command("stringcompresslen2")); }

// What a codec command left: its status, DestLength afterwards and the whole destination.
struct Outcome {
  std::int32_t status;
  std::uint32_t destLength;
  Bytes destination;

  // The first DestLength bytes (no more than the buffer holds).
  Bytes Written() const {
    const std::size_t length = std::min<std::size_t>(destLength, destination.size());
    return Bytes(destination.begin(), destination.begin() + static_cast<std::ptrdiff_t>(length));
  }
  bool UntouchedFrom(std::size_t offset) const {
    for (std::size_t i = offset; i < destination.size(); ++i) {
      if (destination[i] != kUntouched) return false;
    }
    return true;
  }
};

// How the control compresses: "stringcompresslen" n, "stringcompress" into 2n + 20 bytes.
Outcome CompressLikeTheControl(const Bytes& source) {
  Command("stringcompresslen", Count(source.size()));
  Bytes destination(2 * source.size() + 20, kUntouched);
  const std::int32_t status = Command("stringcompress", Address(source.data()), Address(destination.data()));
  return {status, CompressedLength(), std::move(destination)};
}

// "stringcompressbuf" with the capacity set by "destlen".
Outcome CompressIntoBuffer(const Bytes& source, std::size_t capacity) {
  Command("sourcelen", Count(source.size()));
  Command("destlen", Count(capacity));
  Bytes destination(capacity + kMargin, kUntouched);
  const std::int32_t status = Command("stringcompressbuf", Address(source.data()), Address(destination.data()));
  return {status, CompressedLength(), std::move(destination)};
}

// How the control decompresses: "sourcelen", "destlen" capacity, "stringuncompress".
Outcome Uncompress(const Bytes& source, std::size_t sourceLength, std::size_t capacity) {
  Command("sourcelen", Count(sourceLength));
  Command("destlen", Count(capacity));
  Bytes destination(capacity + kMargin, kUntouched);
  const std::int32_t status = Command("stringuncompress", Address(source.data()), Address(destination.data()));
  return {status, CompressedLength(), std::move(destination)};
}

TEST(Codec, KnownInputsCompressToTheirExactStreams) {
  struct Case {
    const char* what;
    Bytes source;
    Bytes stream;
  };
  const Case cases[] = {{"nothing", {}, kEmptyStream}, {"abc", kAbc, kAbcStream}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome packed = CompressLikeTheControl(c.source);
    EXPECT_EQ(packed.status, Z_OK);
    EXPECT_EQ(packed.destLength, c.stream.size());
    EXPECT_EQ(packed.Written(), c.stream);
    EXPECT_TRUE(packed.UntouchedFrom(c.stream.size()));
  }
}

// The codec always compresses at zlib's default level; the level only serves file jobs.
TEST(Codec, CompressionLevelDoesNotChangeTheStream) {
  for (const std::intptr_t level : {0, 1, 9}) {
    SCOPED_TRACE(level);
    EXPECT_EQ(Command("compressionlevel", level), 0);
    EXPECT_EQ(CompressLikeTheControl(kAbc).Written(), kAbcStream);
  }
  SetCompressionLevelCommand(6);
}

// The registers belong to the calling thread: another thread finds both at 0, and its
// whole sequences, run between this thread's length commands and its codec command,
// leave this thread's registers as they were.
TEST(Codec, EachThreadHasItsOwnRegisters) {
  Command("sourcelen", 3);
  Command("destlen", 77);
  std::uint32_t otherSourceLength = 1;
  std::uint32_t otherDestLength = 1;
  std::thread([&] {
    otherSourceLength = SourceLength();
    otherDestLength = CompressedLength();
    const Bytes data = RandomBytes(1000, 6);
    const Outcome packed = CompressLikeTheControl(data);
    Uncompress(packed.destination, packed.destLength, data.size());
  }).join();
  EXPECT_EQ(otherSourceLength, 0u);
  EXPECT_EQ(otherDestLength, 0u);
  EXPECT_EQ(SourceLength(), 3u);
  EXPECT_EQ(CompressedLength(), 77u);
}

TEST(Codec, InputsUpTo8000BytesAlwaysFitAndRoundTrip) {
  for (const std::size_t size : {1u, 1000u, 8000u}) {
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(::testing::Message() << size << " random bytes, seed " << seed);
      const Bytes data = RandomBytes(size, seed);
      const Outcome packed = CompressLikeTheControl(data);
      ASSERT_EQ(packed.status, Z_OK);
      EXPECT_TRUE(packed.UntouchedFrom(size + 20));
      const Outcome restored = Uncompress(packed.destination, packed.destLength, size);
      EXPECT_EQ(restored.status, Z_OK);
      EXPECT_EQ(restored.Written(), data);
    }
  }
}

// The capacity is SourceLength + 20 whatever the buffer's size; 100,000 random bytes need more.
TEST(Codec, IncompressibleInputBeyondTheMarginIsRefused) {
  const Bytes data = RandomBytes(100000, 4);
  const Outcome packed = CompressLikeTheControl(data);
  EXPECT_EQ(packed.status, Z_BUF_ERROR);
  EXPECT_EQ(packed.destLength, 100020u);
  EXPECT_TRUE(packed.UntouchedFrom(100020));
  EXPECT_EQ(SourceLength(), 100000u);
}

TEST(Codec, CompressIntoBufferUsesTheCapacitySetByDestlen) {
  const Bytes data = RandomBytes(100000, 5);
  const std::size_t n = data.size();

  const Outcome roomy = CompressIntoBuffer(data, 2 * n + 20);
  ASSERT_EQ(roomy.status, Z_OK);
  EXPECT_GT(roomy.destLength, n + 20);
  EXPECT_TRUE(roomy.UntouchedFrom(roomy.destLength));
  const Outcome restored = Uncompress(roomy.destination, roomy.destLength, n);
  EXPECT_EQ(restored.status, Z_OK);
  EXPECT_EQ(restored.Written(), data);

  const Outcome cramped = CompressIntoBuffer(data, n);
  EXPECT_EQ(cramped.status, Z_BUF_ERROR);
  EXPECT_EQ(cramped.destLength, n);
  EXPECT_TRUE(cramped.UntouchedFrom(n));
}

// The statuses "stringuncompress" gives. A failure leaves DestLength at the capacity
// and SourceLength as it was; nothing is ever written beyond the capacity.
TEST(Codec, UncompressStatuses) {
  const Bytes data = SampleText(5000);
  const std::size_t n = data.size();
  const Bytes stream = DeflateStream(data);
  const std::size_t m = stream.size();
  ASSERT_GT(m, 0u);

  Bytes withTail = stream;
  withTail.insert(withTail.end(), 16, 0xA5);
  Bytes adlerChanged = stream;
  adlerChanged[m - 1] ^= 0x01;
  Bytes badBlockType = stream;
  badBlockType[2] = 0xFF;  // final block of the reserved type 3
  const Bytes gzip = DeflateStream(data, Z_DEFAULT_COMPRESSION, Z_DEFAULT_STRATEGY, 31);
  const Bytes withDictionary = DeflateStream(data, Z_DEFAULT_COMPRESSION, Z_DEFAULT_STRATEGY, 15, SampleText(300));
  ASSERT_EQ(gzip.at(0), 0x1F);
  ASSERT_EQ(gzip.at(1), 0x8B);
  ASSERT_FALSE(withDictionary.empty());

  struct Case {
    const char* what;
    const Bytes& source;
    std::size_t sourceLength;
    std::size_t capacity;
    std::int32_t status;
  };
  const Case cases[] = {
      {"exact capacity", stream, m, n, Z_OK},
      {"capacity larger than the data", stream, m, n + 100, Z_OK},
      {"extra bytes after the stream", withTail, withTail.size(), n, Z_OK},
      {"capacity one byte short", stream, m, n - 1, Z_BUF_ERROR},
      {"source one byte short", stream, m - 1, n, Z_BUF_ERROR},
      {"no source bytes", stream, 0, n, Z_BUF_ERROR},
      {"gzip data", gzip, gzip.size(), n, Z_DATA_ERROR},
      {"last byte (Adler-32) changed", adlerChanged, m, n, Z_DATA_ERROR},
      {"invalid deflate data", badBlockType, m, n, Z_DATA_ERROR},
      {"preset dictionary", withDictionary, withDictionary.size(), n, Z_NEED_DICT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome restored = Uncompress(c.source, c.sourceLength, c.capacity);
    EXPECT_EQ(restored.status, c.status);
    EXPECT_EQ(SourceLength(), c.sourceLength);
    if (c.status == Z_OK) {
      EXPECT_EQ(restored.destLength, n);
      EXPECT_EQ(restored.Written(), data);
      EXPECT_TRUE(restored.UntouchedFrom(n));
    } else {
      EXPECT_EQ(restored.destLength, c.capacity);
      EXPECT_TRUE(restored.UntouchedFrom(c.capacity));
    }
  }
}

// A required null address gives Z_STREAM_ERROR and leaves DestLength at the capacity;
// no source is needed for nothing to compress.
TEST(Codec, NullAddresses) {
  constexpr std::uint32_t kSetCapacity = 40;
  Bytes buffer(kSetCapacity, kUntouched);
  struct Case {
    const char* command;
    const std::uint8_t* source;
    std::uint8_t* destination;
    std::uint32_t sourceLength;
    std::int32_t status;
    std::uint32_t destLength;
  };
  const Case cases[] = {
      {"stringcompress", kAbc.data(), nullptr, 3, Z_STREAM_ERROR, 3 + 20},
      {"stringcompress", nullptr, buffer.data(), 3, Z_STREAM_ERROR, 3 + 20},
      {"stringcompress", nullptr, buffer.data(), 0, Z_OK, 8},
      {"stringcompressbuf", kAbc.data(), nullptr, 3, Z_STREAM_ERROR, kSetCapacity},
      {"stringuncompress", nullptr, buffer.data(), 11, Z_STREAM_ERROR, kSetCapacity},
      {"stringuncompress", nullptr, buffer.data(), 0, Z_STREAM_ERROR, kSetCapacity},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.command << (c.source ? "" : " without source")
                                      << (c.destination ? "" : " without destination") << ", SourceLength "
                                      << c.sourceLength);
    Command("sourcelen", Count(c.sourceLength));
    Command("destlen", kSetCapacity);
    EXPECT_EQ(Command(c.command, Address(c.source), Address(c.destination)), c.status);
    EXPECT_EQ(CompressedLength(), c.destLength);
  }
}

// Many threads run whole compress and decompress sequences at once, each on short data of
// its own sizes, so that the length commands of different threads interleave often; any
// sharing of the registers or of codec state shows as wrong statuses or bytes.
TEST(Codec, ConcurrentSequencesOnDifferentThreadsDoNotDisturbEachOther) {
  constexpr std::size_t kThreads = 8;
  constexpr std::size_t kRounds = 1000;
  std::array<int, kThreads> failures{};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (std::size_t round = 0; round < kRounds; ++round) {
        const std::size_t size = 1 + 64 * t + round % 64;
        const Bytes data = RandomBytes(size, static_cast<std::uint32_t>(t * kRounds + round));
        const Outcome packed = CompressLikeTheControl(data);
        const Outcome restored = Uncompress(packed.destination, packed.destLength, size);
        if (packed.status != Z_OK || restored.status != Z_OK || restored.Written() != data) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, (std::array<int, kThreads>{}));
}

}  // namespace
}  // namespace zuv::engine
