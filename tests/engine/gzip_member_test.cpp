// The gzip member reader and the decoders behind it, fed in pieces of every size: what a
// decoder must do to be plugged into the decompression job, and the reader's header and
// trailer across any split of its bytes.
#include "engine/gzip_member.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/deflate_stream.h"
#include "tests/engine/file_jobs_test_support.h"

namespace zuv::test {
namespace {

using Status = engine::DecodeStep::Status;

// Window bits of -15 give bare deflate data with neither header nor trailer, which is the form the
// contract tests feed to a decoder directly.
std::string RawDeflate(const std::string& data) { return DeflatedBytes(data, -15); }

// What zlib's raw inflate writes from the whole stream at once, damaged or not, and whether
// it found the stream's end.
struct ZlibResult {
  std::string output;
  bool ended = false;
};

ZlibResult ZlibRestores(const std::string& raw) {
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
  ZlibResult result;
  // The single inflate call below cannot ask for more room, so output beyond 1 MiB would be cut
  // off here while FeedInPieces would go on collecting it, and the comparison would fail.
  result.output.assign(1 << 20, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  stream.avail_in = static_cast<uInt>(raw.size());
  stream.next_out = reinterpret_cast<Bytef*>(result.output.data());
  stream.avail_out = static_cast<uInt>(result.output.size());
  // Z_STREAM_END is the only result that counts as an end; a data error or input that runs out
  // leaves ended false, and total_out still tells how many bytes were written before the stop.
  result.ended = inflate(&stream, Z_FINISH) == Z_STREAM_END;
  result.output.resize(stream.total_out);
  inflateEnd(&stream);
  return result;
}

// What a whole run of steps adds up to: output and consumed are totals over the calls, while
// status is that of the last call alone.
struct Fed {
  std::string output;
  Status status = Status::Going;
  std::size_t consumed = 0;
};

// Feeds input in pieces of at most inputPiece bytes with output room of at most
// outputPiece bytes, until the step ends, fails, or can do no more.
template <typename Stepper>
Fed FeedInPieces(Stepper step, const std::string& input, std::size_t inputPiece, std::size_t outputPiece) {
  Fed fed;
  std::vector<unsigned char> room(outputPiece);
  for (;;) {
    // Bytes a step did not consume are offered again, so with 10 bytes and pieces of 7 a step that
    // takes everything sees 7 and then 3. When the input is used up the step is still called with
    // 0 bytes, which lets it hand out output it holds back.
    const std::size_t offered = std::min(inputPiece, input.size() - fed.consumed);
    const auto* data = reinterpret_cast<const unsigned char*>(input.data()) + fed.consumed;
    const engine::DecodeStep result = step(data, offered, room.data(), room.size());
    fed.consumed += result.consumed;
    fed.output.append(reinterpret_cast<const char*>(room.data()), result.produced);
    fed.status = result.status;
    // A step that is still Going but neither takes nor gives a byte would do the same forever, so
    // the loop ends there and the status stays Going. That is how a stream that wants more input
    // finishes.
    if (result.status != Status::Going || (result.consumed == 0 && result.produced == 0)) return fed;
  }
}

struct Pieces {
  std::size_t input;
  std::size_t output;
};
// Single-byte input puts a split at every byte, single-byte output makes the decoder pause in the
// middle of matches, and the last pair offers the tests' whole input in one call.
constexpr Pieces kPieces[] = {{1, 1}, {1, 70000}, {7, 300}, {4096, 1}, {1 << 20, 1 << 20}};

// Every decoder the job may use, each held to zlib's inflate.
struct DecoderCase {
  friend void PrintTo(const DecoderCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  // A factory rather than an object, so that each pair of piece sizes starts with a new decoder.
  std::unique_ptr<engine::MemberDecoder> (*make)();
};

class MemberDecoderContract : public ::testing::TestWithParam<DecoderCase> {};

TEST_P(MemberDecoderContract, RestoresZlibsBytesAndStopsAtTheStreamsLastByte) {
  // At 140000 bytes the data is longer than deflate's 32 KiB window and than all but the largest
  // output room.
  const std::string data = CompressibleText(100000) + NoiseBytes(40000);
  const std::string raw = RawDeflate(data);
  const std::string after = "trailer!";
  for (const Pieces pieces : kPieces) {
    SCOPED_TRACE(::testing::Message() << "pieces of " << pieces.input << " in, " << pieces.output << " out");
    const auto decoder = GetParam().make();
    ASSERT_NE(decoder, nullptr);
    for (int member = 0; member < 2; ++member) {  // Reset makes the decoder fit for the next
      const Fed fed = FeedInPieces([&](const unsigned char* in, std::size_t inSize, unsigned char* out,
                                       std::size_t outSize) { return decoder->Decode(in, inSize, out, outSize); },
                                   raw + after, pieces.input, pieces.output);
      EXPECT_EQ(fed.status, Status::End);
      // The bytes of "trailer!" were on offer too; a decoder that counted them as consumed would
      // take the gzip trailer away from its caller.
      EXPECT_EQ(fed.consumed, raw.size());
      EXPECT_TRUE(SameBytes(fed.output, data));
      decoder->Reset();
    }
  }
}

TEST_P(MemberDecoderContract, DamagedDataGivesWhatZlibWritesBeforeItStops) {
  const std::string data = CompressibleText(60000);
  const std::string raw = RawDeflate(data);
  for (const std::size_t offset : {std::size_t{0}, raw.size() / 3, raw.size() - 3}) {
    std::string damaged = raw;
    // 0x5A flips bits 1, 3, 4 and 6. In byte 0, bit 1 is the low bit of the block type, so a
    // dynamic block (2) would become the invalid type 3.
    damaged[offset] = static_cast<char>(damaged[offset] ^ 0x5A);
    const ZlibResult expected = ZlibRestores(damaged);
    for (const Pieces pieces : kPieces) {
      SCOPED_TRACE(::testing::Message() << "byte " << offset << " changed, pieces of " << pieces.input << " in, "
                                        << pieces.output << " out");
      const auto decoder = GetParam().make();
      const Fed fed = FeedInPieces([&](const unsigned char* in, std::size_t inSize, unsigned char* out,
                                       std::size_t outSize) { return decoder->Decode(in, inSize, out, outSize); },
                                   damaged, pieces.input, pieces.output);
      // Raw deflate has no checksum, so changed data may still reach an end. Only ending or not is
      // compared: a decoder may stop as Damaged or stay Going.
      EXPECT_EQ(fed.status == Status::End, expected.ended);
      EXPECT_TRUE(SameBytes(fed.output, expected.output));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(GzipMember, MemberDecoderContract,
                         ::testing::Values(DecoderCase{"Zlib", engine::MakeZlibMemberDecoder},
                                           DecoderCase{"Stream", engine::MakeStreamMemberDecoder}),
                         CaseName());

// A member with every optional header field, its header CRC and a second member after it.
std::string MemberWithEveryField(const std::string& data) {
  // The flag byte 0x1e is 2 + 4 + 8 + 16: header CRC, extra field, name and comment. The format
  // fixes the order in which they follow.
  std::string header = {'\x1f', '\x8b', '\x08', '\x1e', 9, 8, 7, 6, 0, 3};
  // The explicit length 5 keeps the zero byte, the high half of the extra field's length 3;
  // without it the string would end after one byte.
  header += std::string("\x03\x00xyz", 5) + "name" + '\0' + "comment" + '\0';
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(header.data()), static_cast<uInt>(header.size())));
  // The header CRC is the low 16 bits of the CRC-32 over all the header bytes before it, low byte
  // first.
  header += {static_cast<char>(crc & 0xFF), static_cast<char>((crc >> 8) & 0xFF)};
  // Dropping the plain 10-byte header that zlib writes leaves the deflate data and the 8-byte
  // trailer.
  return header + GzipBytes(data).substr(10);
}

TEST(GzipMemberReader, ReadsAMemberSplitAnywhereAndEndsAfterItsTrailer) {
  const std::string data = CompressibleText(20000);
  const std::string member = MemberWithEveryField(data);
  for (const Pieces pieces : kPieces) {
    SCOPED_TRACE(::testing::Message() << "pieces of " << pieces.input << " in, " << pieces.output << " out");
    engine::GzipMemberReader reader(engine::MakeZlibMemberDecoder());
    for (int round = 0; round < 2; ++round) {
      const Fed fed = FeedInPieces([&](const unsigned char* in, std::size_t inSize, unsigned char* out,
                                       std::size_t outSize) { return reader.Step(in, inSize, out, outSize); },
                                   member + "\x1f\x8b", pieces.input, pieces.output);
      EXPECT_EQ(fed.status, Status::End);
      // Two bytes of a following member were offered as well and must stay unconsumed.
      EXPECT_EQ(fed.consumed, member.size());
      EXPECT_TRUE(SameBytes(fed.output, data));
      // The second round begins at a header again, so nothing of the first member's checksum or
      // length may remain.
      reader.Reset();
    }
  }
}

TEST(GzipMemberReader, TrailerThatDiffersIsDamagedAfterAllTheData) {
  const std::string data = CompressibleText(20000);
  const std::string member = MemberWithEveryField(data);
  for (const std::size_t fromEnd : {8u, 5u, 4u, 1u}) {  // the CRC-32, then the length
    std::string changed = member;
    // Offsets 8 and 5 are the lowest and highest CRC bytes, 4 and 1 those of the length. Flipping
    // bit 0 turns the length 20000 into 20001 at offset 4 and into 16797216 at offset 1, so a
    // check of only part of a field would be noticed.
    changed[changed.size() - fromEnd] = static_cast<char>(changed[changed.size() - fromEnd] ^ 1);
    engine::GzipMemberReader reader(engine::MakeZlibMemberDecoder());
    const Fed fed = FeedInPieces([&](const unsigned char* in, std::size_t inSize, unsigned char* out,
                                     std::size_t outSize) { return reader.Step(in, inSize, out, outSize); },
                                 changed, 3, 5000);
    EXPECT_EQ(fed.status, Status::Damaged) << fromEnd;
    EXPECT_TRUE(SameBytes(fed.output, data));
  }
}

}  // namespace
}  // namespace zuv::test
