// The decoder behind "stringuncompress": it answers true only for streams zlib's inflate
// decodes whole within the room, with zlib's data, and on any other stream leaves only
// bytes zlib writes too.
#include "engine/deflate_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/deflate_stream.h"
#include "tests/engine/deflate_bits.h"
#include "tests/engine/deflate_stream.h"
#include "tests/support/sample_data.h"

namespace zuv::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::RandomBytes;
using testing::SampleText;

constexpr std::uint8_t kUntouched = 0xEE;
constexpr std::size_t kMargin = 64;

struct Decoded {
  bool whole;
  std::uint32_t size;
  Bytes destination;  // capacity bytes, then kMargin more
};

Decoded Decode(const Bytes& stream, std::size_t capacity) {
  Decoded decoded{false, 0xFFFFFFFF, Bytes(capacity + kMargin, kUntouched)};
  decoded.whole = DecodeZlibStream(stream.data(), stream.size(), decoded.destination.data(),
                                   static_cast<std::uint32_t>(capacity), decoded.size);
  return decoded;
}

// zlib's inflate of the stream in one call into capacity bytes: its status and what it wrote.
struct ZlibResult {
  int status;
  Bytes written;
};

ZlibResult Zlib(const Bytes& stream, std::size_t capacity) {
  Bytes out(capacity + 1);
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(capacity);
  const int status = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return {status, out};
}

// The decoder refuses the stream, and every byte it wrote is zlib's byte there.
void ExpectRefusedLeavingOnlyZlibsBytes(const Bytes& stream, std::size_t capacity) {
  const Decoded decoded = Decode(stream, capacity);
  EXPECT_FALSE(decoded.whole);
  EXPECT_EQ(decoded.size, 0xFFFFFFFF);
  const ZlibResult zlib = Zlib(stream, capacity);
  for (std::size_t i = 0; i < decoded.destination.size(); ++i) {
    if (decoded.destination[i] == kUntouched) continue;
    ASSERT_LT(i, zlib.written.size()) << "a byte zlib does not write, at " << i;
    ASSERT_EQ(decoded.destination[i], zlib.written[i]) << "at " << i;
  }
}

Bytes Repeated(const Bytes& pattern, std::size_t times) {
  Bytes data;
  for (std::size_t i = 0; i < times; ++i) data.insert(data.end(), pattern.begin(), pattern.end());
  return data;
}

// ---- Fixed-code blocks written symbol by symbol -----------------------------------------

constexpr std::array<unsigned, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<unsigned, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};

unsigned LengthExtraBits(unsigned index) { return index < 8 || index == 28 ? 0 : (index - 4) / 4; }
unsigned DistanceExtraBits(unsigned index) { return index < 4 ? 0 : (index - 2) / 2; }

// A match in the fixed code: its length code and extra bits, its distance code and bits.
void FixedMatch(BitWriter& out, unsigned length, unsigned distance) {
  unsigned l = 28;
  while (kLengthBase[l] > length) --l;
  if (length == 258) l = 28;
  FixedLiteral(out, 257 + l);
  out.Bits(length - kLengthBase[l], LengthExtraBits(l));
  unsigned d = 29;
  while (kDistanceBase[d] > distance) --d;
  out.Code(d, 5);
  out.Bits(distance - kDistanceBase[d], DistanceExtraBits(d));
}

void FixedBlockHeader(BitWriter& out) {
  out.Bits(1, 1);
  out.Bits(1, 2);
}

// 32 KiB of random bytes in stored blocks, then a fixed block with one match of length 258
// from distance bytes back, and data: what it makes.
Bytes MatchAfterStoredData(unsigned distance, Bytes& data) {
  const Bytes start = RandomBytes(32768, 11);
  BitWriter out;
  out.StoredBlock(Bytes(start.begin(), start.begin() + 20000));
  out.StoredBlock(Bytes(start.begin() + 20000, start.end()));
  FixedBlockHeader(out);
  FixedMatch(out, 258, distance);
  FixedLiteral(out, 256);
  data = start;
  for (unsigned i = 0; i < 258; ++i) data.push_back(data[data.size() - distance]);
  return out.ZlibStream(data);
}

// ---- Dynamic blocks with a precode of their own -----------------------------------------

// A complete precode: lengths 0 to 12 in 4 bits, 13 to 18 in 5 bits.
struct Precode {
  std::vector<unsigned> lengths = std::vector<unsigned>(19);
  std::vector<unsigned> codes;
  Precode() {
    for (unsigned s = 0; s < 19; ++s) lengths[s] = s <= 12 ? 4 : 5;
    codes = CanonicalCodes(lengths);
  }
  void Write(BitWriter& out, unsigned symbol) const { out.Code(codes[symbol], lengths[symbol]); }
};

// The header of a last dynamic block with literals + distances code lengths, up to the
// first code length, sent with precode's lengths (given in symbol order).
void PrecodeHeader(BitWriter& out, unsigned literals, unsigned distances, const std::vector<unsigned>& precode) {
  out.Bits(1, 1);
  out.Bits(2, 2);
  out.Bits(literals - 257, 5);
  out.Bits(distances - 1, 5);
  out.Bits(19 - 4, 4);
  for (const unsigned symbol : {16u, 17u, 18u, 0u, 8u, 7u, 9u, 6u, 10u, 5u, 11u, 4u, 12u, 3u, 13u, 2u, 14u, 1u, 15u}) {
    out.Bits(precode[symbol], 3);
  }
}

// Deep codes: literal/length lengths 1 to 14 for 'a' to 'n' and 15 for the end of block and
// length 3; distance lengths 1 to 14 for codes 0 to 13 and 15 for codes 14 and 15. The
// data: 'a' to 'n' ten times (each letter's code as long as its place), then length 3
// from 129 bytes back (distance code 14, no extra bits).
Bytes DeepCodesStream(Bytes& data) {
  std::vector<unsigned> literal(258, 0);
  for (unsigned i = 0; i < 14; ++i) literal['a' + i] = i + 1;
  literal[256] = literal[257] = 15;
  std::vector<unsigned> distance(16);
  for (unsigned i = 0; i < 14; ++i) distance[i] = i + 1;
  distance[14] = distance[15] = 15;
  const auto literalCodes = CanonicalCodes(literal);
  const auto distanceCodes = CanonicalCodes(distance);
  BitWriter out;
  DynamicHeader(out, literal, distance);
  data.clear();
  for (int round = 0; round < 10; ++round) {
    for (unsigned i = 0; i < 14; ++i) {
      out.Code(literalCodes['a' + i], literal['a' + i]);
      data.push_back(static_cast<std::uint8_t>('a' + i));
    }
  }
  out.Code(literalCodes[257], 15);
  out.Code(distanceCodes[14], 15);
  out.Bits(0, 6);
  for (int i = 0; i < 3; ++i) data.push_back(data[data.size() - 129]);
  out.Code(literalCodes[256], 15);
  return out.ZlibStream(data);
}

// 32 KiB of random bytes in stored blocks, then a dynamic block of matches of length 258
// from 24577 bytes back or more, each after none to four literals: the length's code is 15
// bits, the distance's code 15 bits and 13 extra bits, which a reader of 32 bits does not
// hold with the length's bits, at every bit position the literals make.
Bytes FarMatchesWithDeepCodes(Bytes& data) {
  std::vector<unsigned> literal(286, 0);
  for (unsigned i = 0; i < 14; ++i) literal['a' + i] = i + 1;
  literal[256] = literal[285] = 15;
  std::vector<unsigned> distance(30, 0);
  for (unsigned i = 0; i < 14; ++i) distance[i] = i + 1;
  distance[28] = distance[29] = 15;
  const auto literalCodes = CanonicalCodes(literal);
  const auto distanceCodes = CanonicalCodes(distance);
  data = RandomBytes(32768, 12);
  BitWriter out;
  out.StoredBlock(Bytes(data.begin(), data.begin() + 16384));
  out.StoredBlock(Bytes(data.begin() + 16384, data.end()));
  DynamicHeader(out, literal, distance);
  for (unsigned match = 0; match < 40; ++match) {
    for (unsigned i = 0; i < match % 5; ++i) {
      const unsigned letter = 'a' + (match + i) % 14;
      out.Code(literalCodes[letter], literal[letter]);
      data.push_back(static_cast<std::uint8_t>(letter));
    }
    const unsigned extra = (match * 2111) % 8192;
    out.Code(literalCodes[285], 15);
    out.Code(distanceCodes[29], 15);
    out.Bits(extra, 13);
    for (int i = 0; i < 258; ++i) data.push_back(data[data.size() - 24577 - extra]);
  }
  out.Code(literalCodes[256], 15);
  return out.ZlibStream(data);
}

struct Whole {
  const char* what;
  Bytes stream;
  Bytes data;
};

std::vector<Whole> WholeStreams() {
  std::vector<Whole> cases;
  const auto add = [&cases](const char* what, const Bytes& data, int level = 6, int strategy = Z_DEFAULT_STRATEGY) {
    cases.push_back({what, DeflateStream(data, level, strategy), data});
  };
  add("no data", {});
  add("one byte", {'x'});
  add("stored blocks", SampleText(200000), 0);
  add("random bytes", RandomBytes(100000, 1));
  add("fixed codes", SampleText(70000), 6, Z_FIXED);
  add("dynamic codes", SampleText(300000), 9);
  add("one repeated byte: distance 1, length 258", Bytes(100000, 'z'));
  Bytes periods;
  for (std::uint32_t period = 2; period <= 17; ++period) {
    const Bytes pattern = RandomBytes(period, period);
    const Bytes run = Repeated(pattern, 600 / period);
    periods.insert(periods.end(), run.begin(), run.end());
  }
  add("distances 2 to 17 over long runs", periods, 9);
  add("short matches", Repeated({'a', 'b', 'c', 'd', 'e', 'a', 'b', 'c', 'x', 'y'}, 500), 1);
  Bytes data;
  Bytes stream = MatchAfterStoredData(32768, data);
  cases.push_back({"distance 32768, the window's edge", stream, data});
  stream = MatchAfterStoredData(1, data);
  cases.push_back({"stored data, then distance 1", stream, data});
  stream = DeepCodesStream(data);
  cases.push_back({"15-bit literal, length and distance codes", stream, data});
  stream = FarMatchesWithDeepCodes(data);
  cases.push_back({"far matches whose distance codes take 28 bits", stream, data});
  {
    BitWriter out;
    FixedBlockHeader(out);
    for (const char c : {'a', 'b', 'c'}) FixedLiteral(out, static_cast<unsigned>(c));
    FixedMatch(out, 10, 3);
    FixedLiteral(out, 256);
    const Bytes made = {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a'};
    cases.push_back({"a distance reaching back to the first byte", out.ZlibStream(made), made});
  }
  return cases;
}

TEST(DeflateDecoder, DecodesWholeStreamsIntoRoomOfTheirSizeOrMore) {
  for (const Whole& c : WholeStreams()) {
    SCOPED_TRACE(c.what);
    const std::size_t n = c.data.size();
    ASSERT_EQ(Zlib(c.stream, n).status, Z_STREAM_END);
    for (const std::size_t capacity : {n, n + 1, n + 300}) {
      SCOPED_TRACE(::testing::Message() << "capacity " << capacity);
      const Decoded decoded = Decode(c.stream, capacity);
      ASSERT_TRUE(decoded.whole);
      EXPECT_EQ(decoded.size, n);
      EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), decoded.destination.begin()));
      for (std::size_t i = n; i < decoded.destination.size(); ++i) ASSERT_EQ(decoded.destination[i], kUntouched);
    }
    Bytes withTail = c.stream;
    withTail.insert(withTail.end(), {0x78, 0x9C, 0xFF, 0x00});
    EXPECT_TRUE(Decode(withTail, n).whole) << "bytes after the stream";
  }
}

// Room short by one byte (or by half, or none at all), and every stream cut short: each
// is refused, with only zlib's bytes written.
TEST(DeflateDecoder, RefusesStreamsThatDoNotFitOrEndEarly) {
  for (const Whole& c : WholeStreams()) {
    SCOPED_TRACE(c.what);
    const std::size_t n = c.data.size();
    if (n > 0) {
      ExpectRefusedLeavingOnlyZlibsBytes(c.stream, n - 1);
      ExpectRefusedLeavingOnlyZlibsBytes(c.stream, n / 2);
      ExpectRefusedLeavingOnlyZlibsBytes(c.stream, 0);
    }
    const std::size_t m = c.stream.size();
    const std::size_t step = m < 600 ? 1 : m / 300;
    for (std::size_t cut = 0; cut < m; cut += step) {
      SCOPED_TRACE(::testing::Message() << "cut at " << cut);
      ExpectRefusedLeavingOnlyZlibsBytes(Bytes(c.stream.begin(), c.stream.begin() + static_cast<std::ptrdiff_t>(cut)),
                                         n);
    }
  }
}

struct Refused {
  const char* what;
  Bytes stream;
};

// Streams zlib's inflate refuses, one rule each; each would otherwise decode to data.
std::vector<Refused> RefusedStreams() {
  std::vector<Refused> cases;
  const Bytes text = SampleText(5000);
  const Bytes good = DeflateStream(text);
  const auto changed = [&good](std::size_t at, std::uint8_t value) {
    Bytes stream = good;
    stream[at] = value;
    return stream;
  };
  // The first header byte changed, the second made to pass the check of 31 again.
  const auto withMethodByte = [&good](std::uint8_t method) {
    Bytes stream = good;
    stream[0] = method;
    stream[1] = static_cast<std::uint8_t>((31 - (method * 256u) % 31) % 31);
    return stream;
  };
  cases.push_back({"header check not a multiple of 31", changed(1, 0x9D)});
  cases.push_back({"method 7", withMethodByte(0x77)});
  cases.push_back({"64 KiB window", withMethodByte(0x88)});
  cases.push_back({"preset dictionary", DeflateStream(text, 6, Z_DEFAULT_STRATEGY, 15, SampleText(300))});
  Bytes adler = good;
  adler.back() ^= 0x01;
  cases.push_back({"Adler-32 changed", adler});
  {
    BitWriter out;
    out.Bits(1, 1);
    out.Bits(3, 2);
    cases.push_back({"block type 3", out.ZlibStream({})});
  }
  {
    Bytes stored = DeflateStream(text, 0);
    stored[5] ^= 0x01;  // the complement of the first block's length
    cases.push_back({"stored length and complement disagree", stored});
  }
  for (const unsigned symbol : {286u, 287u}) {
    BitWriter out;
    FixedBlockHeader(out);
    FixedLiteral(out, 'a');
    FixedLiteral(out, symbol);
    out.Code(0, 5);
    FixedLiteral(out, 256);
    cases.push_back({symbol == 286 ? "fixed length code 286" : "fixed length code 287", out.ZlibStream({})});
  }
  for (const unsigned code : {30u, 31u}) {
    BitWriter out;
    out.StoredBlock(RandomBytes(30000, 5));
    FixedBlockHeader(out);
    FixedLiteral(out, 257);
    out.Code(code, 5);
    out.Bits(0, 13);
    FixedLiteral(out, 256);
    cases.push_back({code == 30 ? "fixed distance code 30" : "fixed distance code 31", out.ZlibStream({})});
  }
  {
    BitWriter out;
    FixedBlockHeader(out);
    FixedLiteral(out, 'a');
    FixedLiteral(out, 'b');
    FixedMatch(out, 3, 3);
    FixedLiteral(out, 256);
    cases.push_back({"distance one past the first byte", out.ZlibStream({})});
  }
  {
    BitWriter out;
    const Bytes start = RandomBytes(32767, 11);
    out.StoredBlock(start);
    FixedBlockHeader(out);
    FixedMatch(out, 258, 32768);
    FixedLiteral(out, 256);
    cases.push_back({"distance 32768 after 32767 bytes", out.ZlibStream({})});
  }
  const auto dynamic = [&cases](const char* what, const std::vector<unsigned>& literal,
                                const std::vector<unsigned>& distance) {
    BitWriter out;
    DynamicHeader(out, literal, distance);
    const auto codes = CanonicalCodes(literal);
    for (unsigned s = 0; s < literal.size() && s < 256; ++s) {
      if (literal[s] != 0) out.Code(codes[s], literal[s]);
    }
    if (literal[256] != 0) out.Code(codes[256], literal[256]);
    cases.push_back({what, out.ZlibStream({})});
  };
  {
    std::vector<unsigned> literal(257, 8);
    dynamic("over-subscribed literal/length code", literal, {1, 1});
    literal.assign(257, 0);
    literal['a'] = literal['b'] = literal[256] = 2;
    dynamic("incomplete literal/length code of three codes", literal, {1, 1});
    literal.assign(257, 0);
    literal['a'] = 1;
    literal[256] = 1;
    dynamic("over-subscribed distance code", literal, {1, 1, 1});
    dynamic("incomplete distance code of two codes", literal, {2, 2});
    literal.assign(257, 0);
    literal['a'] = literal['b'] = 1;
    dynamic("no end-of-block code", literal, {1, 1});
  }
  const Precode precode;
  {
    BitWriter out;
    std::vector<unsigned> lengths(19, 0);
    lengths[0] = lengths[8] = 2;  // two of four 2-bit codes
    PrecodeHeader(out, 257, 1, lengths);
    cases.push_back({"incomplete precode", out.ZlibStream({})});
  }
  {
    BitWriter out;
    std::vector<unsigned> lengths(19, 0);
    lengths[8] = 1;  // one 1-bit code, which zlib takes only for literal/length or distance codes
    PrecodeHeader(out, 257, 1, lengths);
    cases.push_back({"precode of one code", out.ZlibStream({})});
  }
  {
    BitWriter out;
    PrecodeHeader(out, 257, 1, precode.lengths);
    precode.Write(out, 16);
    out.Bits(0, 2);
    cases.push_back({"repeat of the previous length with none before", out.ZlibStream({})});
  }
  {
    BitWriter out;
    PrecodeHeader(out, 257, 1, precode.lengths);
    precode.Write(out, 18);
    out.Bits(127, 7);  // 138 zeros
    precode.Write(out, 18);
    out.Bits(107, 7);       // 118 more: 256
    precode.Write(out, 1);  // 257 of the 258 lengths
    precode.Write(out, 16);
    out.Bits(0, 2);  // 3 more: past the last
    cases.push_back({"repeat past the last length", out.ZlibStream({})});
  }
  {
    BitWriter out;
    PrecodeHeader(out, 257, 1, std::vector<unsigned>(19, 0));
    for (int i = 0; i < 30; ++i) out.Bits(0, 10);  // what zlib reads as 258 lengths of 0, and more
    cases.push_back({"precode of no code", out.ZlibStream({})});
  }
  {
    std::vector<unsigned> literal(258, 0);
    literal['a'] = 1;
    literal[256] = literal[257] = 2;
    const auto codes = CanonicalCodes(literal);
    // 1 to 8 literals of one bit before the match, so that its codes end at every place in
    // a byte (and a cut falls between its length and its distance code).
    for (const bool noDistanceCode : {false, true}) {
      for (std::size_t literals = 1; literals <= 8; ++literals) {
        BitWriter out;
        DynamicHeader(out, literal, {noDistanceCode ? 0u : 1u});
        for (std::size_t i = 0; i < literals; ++i) out.Code(codes['a'], 1);
        out.Code(codes[257], 2);
        out.Code(1, 1);  // no distance has this code
        out.Code(codes[256], 2);
        cases.push_back({noDistanceCode ? "a match where no distance has a code"
                                        : "the code a distance code of one code leaves unused",
                         out.ZlibStream(Bytes(literals, 'a'))});
      }
    }
  }
  return cases;
}

TEST(DeflateDecoder, RefusesWhatZlibRefusesLeavingOnlyZlibsBytes) {
  for (const Refused& c : RefusedStreams()) {
    SCOPED_TRACE(c.what);
    for (const std::size_t capacity : {std::size_t{0}, std::size_t{100}, std::size_t{40000}}) {
      SCOPED_TRACE(::testing::Message() << "capacity " << capacity);
      EXPECT_NE(Zlib(c.stream, capacity).status, Z_STREAM_END);
      ExpectRefusedLeavingOnlyZlibsBytes(c.stream, capacity);
    }
  }
}

// ---- The streaming decoder, held to zlib's raw inflate on the same data ------------------

enum class Outcome { kEnd, kDamaged, kCutShort };

struct Streamed {
  Outcome outcome = Outcome::kCutShort;
  Bytes data;
  std::size_t consumed = 0;
};

// zlib's raw inflate over all of raw, with room to spare.
Streamed ZlibRaw(const Bytes& raw) {
  Streamed result;
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  Bytes chunk(1 << 16);
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&z, Z_NO_FLUSH);
    result.data.insert(result.data.end(), chunk.data(), z.next_out);
  }
  result.outcome = status == Z_STREAM_END   ? Outcome::kEnd
                   : status == Z_DATA_ERROR ? Outcome::kDamaged
                                            : Outcome::kCutShort;
  result.consumed = z.total_in;
  inflateEnd(&z);
  return result;
}

// The streaming decoder fed raw in pieces of at most inPiece bytes, with room of outPiece.
Streamed StreamRaw(const Bytes& raw, std::size_t inPiece, std::size_t outPiece) {
  Streamed result;
  const auto decoder = MakeStreamMemberDecoder();
  EXPECT_NE(decoder, nullptr);
  Bytes room(outPiece);
  for (;;) {
    const std::size_t offered = std::min(inPiece, raw.size() - result.consumed);
    const DecodeStep step = decoder->Decode(raw.data() + result.consumed, offered, room.data(), room.size());
    result.consumed += step.consumed;
    result.data.insert(result.data.end(), room.data(), room.data() + step.produced);
    if (step.status == DecodeStep::Status::End) result.outcome = Outcome::kEnd;
    if (step.status == DecodeStep::Status::Damaged) result.outcome = Outcome::kDamaged;
    if (step.status != DecodeStep::Status::Going || (step.consumed == 0 && step.produced == 0)) return result;
  }
}

void ExpectStreamedAsZlib(const Bytes& raw, std::size_t inPiece, std::size_t outPiece) {
  SCOPED_TRACE(::testing::Message() << raw.size() << " bytes in pieces of " << inPiece << ", room " << outPiece);
  const Streamed zlib = ZlibRaw(raw);
  const Streamed streamed = StreamRaw(raw, inPiece, outPiece);
  ASSERT_EQ(streamed.outcome, zlib.outcome);
  ASSERT_EQ(streamed.data.size(), zlib.data.size());
  ASSERT_TRUE(streamed.data == zlib.data);
  if (zlib.outcome == Outcome::kEnd) {
    ASSERT_EQ(streamed.consumed, zlib.consumed);
  }
}

// Whole, damaged and cut-short data of every kind of block: the same end (at the same
// byte), the same refusal or the same want of more input, and the same bytes as zlib,
// wherever the pieces of input and of room end.
TEST(DeflateStream, EndsRefusesAndWaitsWhereZlibDoes) {
  std::vector<Refused> cases = RefusedStreams();
  for (const Whole& c : WholeStreams()) cases.push_back({c.what, c.stream});
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes raw(c.stream.begin() + 2, c.stream.end());  // the deflate data, then the Adler-32
    for (const auto& [inPiece, outPiece] :
         {std::pair<std::size_t, std::size_t>{1, 1}, {3, 100}, {4096, 7}, {1 << 20, 1 << 20}}) {
      ExpectStreamedAsZlib(raw, inPiece, outPiece);
    }
    const std::size_t step = raw.size() < 700 ? 1 : raw.size() / 40;
    for (std::size_t cut = 0; cut < raw.size(); cut += step) {
      const Bytes cutShort(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(cut));
      ExpectStreamedAsZlib(cutShort, 1, 4096);
      ExpectStreamedAsZlib(cutShort, 1 << 20, 1 << 20);
    }
  }
}

TEST(DeflateDecoder, RefusesNullAddresses) {
  const Bytes stream = DeflateStream(SampleText(10));
  Bytes destination(10);
  std::uint32_t size = 7;
  EXPECT_FALSE(DecodeZlibStream(nullptr, stream.size(), destination.data(), 10, size));
  EXPECT_FALSE(DecodeZlibStream(stream.data(), stream.size(), nullptr, 10, size));
  EXPECT_EQ(size, 7u);
}

}  // namespace
}  // namespace zuv::engine
