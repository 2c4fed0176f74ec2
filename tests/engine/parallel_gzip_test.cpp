// The gzip member of blocks compressed on several threads, in memory: every size around
// the block boundaries, data that compresses well, badly and to almost nothing, read back
// by zlib; and a member that is stopped or cannot be written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/parallel_gzip.h"
#include "tests/engine/file_jobs_test_support.h"

namespace zuv::test {
namespace {

using engine::BlocksEnding;
using engine::BlocksResult;
using engine::BlockStreams;
using engine::kParallelBlockSize;
using engine::ParallelGzip;

// The member of source as ParallelGzip writes it, with the source read in full blocks.
struct Compressed {
  BlocksResult result;
  std::string member;
  std::vector<std::size_t> admitted;  // each block's source bytes, in the order written
};

// admitLimit: blocks admitted before admit says stop; writeLimit: bytes written before
// write fails.
Compressed Compress(const std::string& source, int level, int threads, std::size_t admitLimit = SIZE_MAX,
                    std::size_t writeLimit = SIZE_MAX) {
  Compressed out{};
  std::size_t offset = 0;
  ParallelGzip gzip(level, threads);
  EXPECT_TRUE(static_cast<bool>(gzip));
  out.result = gzip.Run(BlockStreams{
      [&](unsigned char* data, std::size_t size) {
        const std::size_t count = std::min(size, source.size() - offset);
        std::copy_n(source.data() + offset, count, data);
        offset += count;
        return count;
      },
      [&](std::size_t size) {
        if (out.admitted.size() == admitLimit) return false;
        out.admitted.push_back(size);
        return true;
      },
      [&](const unsigned char* data, std::size_t size) {
        if (out.member.size() + size > writeLimit) return false;
        out.member.append(reinterpret_cast<const char*>(data), size);
        return true;
      },
  });
  return out;
}

std::string Zeros(std::size_t size) { return std::string(size, '\0'); }

TEST(ParallelGzip, EverySizeAndKindOfDataRestoresWhole) {
  constexpr std::size_t kBlock = kParallelBlockSize;
  const std::size_t sizes[] = {0, 1, kBlock - 1, kBlock, kBlock + 1, 5 * kBlock + 777};
  struct Kind {
    const char* name;
    std::string (*make)(std::size_t);
  };
  const Kind kinds[] = {
      {"text", CompressibleText}, {"noise", [](std::size_t n) { return NoiseBytes(n); }}, {"zeros", Zeros}};
  for (const int threads : {2, 8}) {
    for (const Kind& kind : kinds) {
      for (const std::size_t size : sizes) {
        SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(size) + " bytes of " + kind.name);
        const std::string source = kind.make(size);
        const Compressed compressed = Compress(source, 6, threads);
        EXPECT_EQ(compressed.result.ending, BlocksEnding::Complete);
        EXPECT_EQ(compressed.result.bytesRead, size);
        const Gunzipped decoded = Gunzip(compressed.member);
        EXPECT_TRUE(decoded.complete);
        EXPECT_TRUE(SameBytes(decoded.data, source));
        EXPECT_EQ(compressed.admitted.size(), (size + kBlock - 1) / kBlock);
      }
    }
  }
}

// The blocks' priming keeps the ratio of one stream: text made of repeats of a 20 KiB
// piece would lose every match across a block boundary without it.
TEST(ParallelGzip, BlocksAreMatchedAgainstTheBlockBefore) {
  const std::string piece = NoiseBytes(20000, 3);
  std::string source;
  while (source.size() < 6 * kParallelBlockSize) source += piece;
  const Compressed compressed = Compress(source, 6, 4);
  EXPECT_TRUE(SameBytes(Gunzip(compressed.member).data, source));
  EXPECT_LT(compressed.member.size(), 2 * piece.size());
}

// Every level writes the header zlib writes for it (the extra flags tell the level), and
// level 0 stores.
TEST(ParallelGzip, HeaderAndDataFollowTheLevel) {
  const std::string source = CompressibleText(3 * kParallelBlockSize);
  for (const int level : {0, 1, 9}) {
    SCOPED_TRACE(level);
    const Compressed compressed = Compress(source, level, 3);
    EXPECT_EQ(compressed.member.substr(0, 10), GzipBytes("", level).substr(0, 10));
    EXPECT_TRUE(SameBytes(Gunzip(compressed.member).data, source));
    EXPECT_EQ(compressed.member.size() > source.size(), level == 0);
  }
}

TEST(ParallelGzip, StoppedMemberHoldsTheBlocksAdmittedAndIsComplete) {
  const std::string source = CompressibleText(10 * kParallelBlockSize);
  for (const std::size_t admitted : {0u, 1u, 7u}) {
    SCOPED_TRACE(admitted);
    const Compressed compressed = Compress(source, 6, 4, admitted);
    EXPECT_EQ(compressed.result.ending, BlocksEnding::Stopped);
    const Gunzipped decoded = Gunzip(compressed.member);
    EXPECT_TRUE(decoded.complete);
    EXPECT_TRUE(SameBytes(decoded.data, source.substr(0, admitted * kParallelBlockSize)));
  }
}

TEST(ParallelGzip, FailedWriteEndsTheRun) {
  const std::string source = NoiseBytes(6 * kParallelBlockSize);
  const std::size_t whole = Compress(source, 6, 4).member.size();
  for (const std::size_t limit : {std::size_t{0}, std::size_t{9}, 3 * kParallelBlockSize, whole - 1}) {
    SCOPED_TRACE(limit);
    EXPECT_EQ(Compress(source, 6, 4, SIZE_MAX, limit).result.ending, BlocksEnding::WriteFailed);
  }
}

}  // namespace
}  // namespace zuv::test
