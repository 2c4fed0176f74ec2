// The inflate behind "stringuncompress": the decoder-first path must leave exactly what
// zlib's inflate alone leaves (status, DestLength, every destination byte) for any stream.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/inflate.h"
#include "tests/engine/deflate_bits.h"
#include "tests/engine/deflate_stream.h"
#include "tests/support/sample_data.h"

#if ZUV_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace zuv::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::RandomBytes;
using testing::SampleText;

// Destination bytes start out as this value; room after the capacity shows writes beyond it.
constexpr std::uint8_t kUntouched = 0xEE;
constexpr std::size_t kMargin = 64;

struct Outcome {
  int status;
  std::uint32_t destLength;
  Bytes destination;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "status " << o.status << ", DestLength " << o.destLength << ", " << o.destination.size() << " bytes";
}

using InflateFunction = int (*)(std::uint8_t*, std::uint32_t&, const std::uint8_t*, std::uint32_t);

Outcome Decode(InflateFunction inflateFunction, const Bytes& source, std::size_t capacity) {
  Bytes destination(capacity + kMargin, kUntouched);
  auto destLength = static_cast<std::uint32_t>(capacity);
  const int status =
      inflateFunction(destination.data(), destLength, source.data(), static_cast<std::uint32_t>(source.size()));
  return {status, destLength, std::move(destination)};
}

// The engine's paths: what "stringuncompress" runs (the decoder, then zlib where the
// decoder does not finish).
struct EnginePath {
  const char* name;
  InflateFunction function;
};
constexpr EnginePath kEnginePaths[] = {{"Inflate", Inflate}};

// Each of the engine's paths next to zlib alone, on the same stream and capacity.
void ExpectSameAsZlib(const Bytes& source, std::size_t capacity) {
  const Outcome zlibAlone = Decode(InflateWithZlib, source, capacity);
  for (const EnginePath& path : kEnginePaths)
    EXPECT_EQ(Decode(path.function, source, capacity), zlibAlone) << path.name;
}

Bytes Cut(const Bytes& bytes, std::size_t length) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

TEST(Inflate, WholeStreamsGiveTheirDataAsZlibDoes) {
  struct Case {
    const char* what;
    Bytes data;
    int level;
    int strategy;
  };
  const Case cases[] = {
      {"nothing", {}, 6, Z_DEFAULT_STRATEGY},
      {"one byte", {'x'}, 6, Z_DEFAULT_STRATEGY},
      {"100 bytes of text", SampleText(100), 6, Z_DEFAULT_STRATEGY},
      {"text, dynamic codes", SampleText(300000), 9, Z_DEFAULT_STRATEGY},
      {"text, fixed codes", SampleText(70000), 6, Z_FIXED},
      {"text, Huffman codes only", SampleText(70000), 6, Z_HUFFMAN_ONLY},
      {"text, runs only", SampleText(70000), 6, Z_RLE},
      {"text, stored blocks", SampleText(200000), 0, Z_DEFAULT_STRATEGY},
      {"random bytes", RandomBytes(200000, 1), 6, Z_DEFAULT_STRATEGY},
      {"one repeated byte", Bytes(100000, 'z'), 6, Z_DEFAULT_STRATEGY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes stream = DeflateStream(c.data, c.level, c.strategy);
    ASSERT_FALSE(stream.empty());
    const std::size_t n = c.data.size();
    for (const std::size_t capacity : {n, n + 1, n + 1000}) {
      SCOPED_TRACE(::testing::Message() << "capacity " << capacity);
      const Outcome restored = Decode(Inflate, stream, capacity);
      EXPECT_EQ(restored.status, Z_OK);
      EXPECT_EQ(restored.destLength, n);
      EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), restored.destination.begin()));
      ExpectSameAsZlib(stream, capacity);
    }
  }
}

// Whatever zlib leaves for a stream it does not finish (status, DestLength at the
// capacity, the bytes it wrote before it stopped) the engine leaves too.
TEST(Inflate, FailingStreamsLeaveWhatZlibLeaves) {
  const Bytes data = SampleText(100000);
  const std::size_t n = data.size();
  const Bytes stream = DeflateStream(data);
  const std::size_t m = stream.size();
  const Bytes stored = DeflateStream(data, 0);
  Bytes withTail = stream;
  withTail.insert(withTail.end(), {0x78, 0x9C, 0x00, 0xFF});
  Bytes adlerChanged = stream;
  adlerChanged[m - 2] ^= 0x10;
  Bytes bodyChanged = stream;
  bodyChanged[m / 2] ^= 0x04;
  Bytes headerChanged = stream;
  headerChanged[1] ^= 0x01;
  const Bytes withDictionary = DeflateStream(data, 6, Z_DEFAULT_STRATEGY, 15, SampleText(300));

  struct Case {
    const char* what;
    Bytes source;
    std::size_t capacity;
    int status;  // what zlib answers
  };
  const Case cases[] = {
      {"extra bytes after the stream", withTail, n, Z_OK},
      {"cut in the Adler-32", Cut(stream, m - 1), n, Z_BUF_ERROR},
      {"cut in the deflate data", Cut(stream, m / 3), n, Z_BUF_ERROR},
      {"cut in a stored block", Cut(stored, stored.size() / 2), n, Z_BUF_ERROR},
      {"only the header", Cut(stream, 2), n, Z_BUF_ERROR},
      {"one byte short of room", stream, n - 1, Z_BUF_ERROR},
      {"half the room", stream, n / 2, Z_BUF_ERROR},
      {"no room", stream, 0, Z_BUF_ERROR},
      {"Adler-32 changed", adlerChanged, n, Z_DATA_ERROR},
      {"Adler-32 changed, more room", adlerChanged, n + 100, Z_DATA_ERROR},
      {"deflate data changed", bodyChanged, n, Z_DATA_ERROR},
      {"header check changed", headerChanged, n, Z_DATA_ERROR},
      {"gzip data", DeflateStream(data, 6, Z_DEFAULT_STRATEGY, 31), n, Z_DATA_ERROR},
      {"preset dictionary", withDictionary, n, Z_NEED_DICT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome zlibAlone = Decode(InflateWithZlib, c.source, c.capacity);
    ASSERT_EQ(zlibAlone.status, c.status);
    ExpectSameAsZlib(c.source, c.capacity);
  }
}

// The thread keeps one inflate state from stream to stream: a stream that fails (damaged,
// cut, too long for its room, with a dictionary) leaves nothing behind for the next, whose
// outcome is still zlib's own one-shot uncompress's.
TEST(Inflate, EachStreamStartsAfreshAfterAnyFailure) {
  const Bytes data = SampleText(3000);
  const Bytes stream = DeflateStream(data);
  Bytes damaged = stream;
  damaged[stream.size() / 2] ^= 0x04;
  const Bytes failing[] = {damaged, Cut(stream, stream.size() / 2),
                           DeflateStream(data, 6, Z_DEFAULT_STRATEGY, 15, SampleText(300)), stream};
  for (const Bytes& first : failing) {
    Decode(InflateWithZlib, first, data.size() / 2);  // too little room for any of them
    Bytes expected(data.size());
    uLongf expectedLength = static_cast<uLongf>(expected.size());
    ASSERT_EQ(uncompress(expected.data(), &expectedLength, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
    const Outcome next = Decode(InflateWithZlib, stream, data.size());
    EXPECT_EQ(next.status, Z_OK);
    EXPECT_EQ(next.destLength, expectedLength);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), next.destination.begin()));
  }
}

TEST(Inflate, NullAddressesAreRefusedAsZlibRefusesThem) {
  const Bytes stream = DeflateStream(SampleText(10));
  Bytes destination(10, kUntouched);
  for (const EnginePath& path : kEnginePaths) {
    for (const bool nullSource : {true, false}) {
      std::uint32_t capacity = 10;
      EXPECT_EQ(path.function(nullSource ? destination.data() : nullptr, capacity, nullSource ? nullptr : stream.data(),
                              static_cast<std::uint32_t>(stream.size())),
                Z_STREAM_ERROR)
          << path.name;
      EXPECT_EQ(capacity, 10u);
    }
  }
}

// Damaged streams of every kind, cut anywhere, with room to spare or too little.
TEST(Inflate, DamagedStreamsAgreeWithZlib) {
  std::mt19937 generator(20240611);
  const auto random = [&generator] { return static_cast<std::uint32_t>(generator()); };
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE};
  for (int round = 0; round < 3000; ++round) {
    const std::size_t n = random() % 3000;
    const Bytes data = round % 3 == 0 ? RandomBytes(n, random()) : SampleText(n);
    Bytes stream = DeflateStream(data, static_cast<int>(random() % 10), strategies[random() % 4]);
    for (unsigned flips = random() % 4; flips > 0 && !stream.empty(); --flips) {
      stream[random() % stream.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
    }
    if (random() % 4 == 0 && !stream.empty()) stream.resize(random() % stream.size());
    const std::size_t capacity = random() % 4 == 0 ? random() % (n + 1) : n + random() % 50;
    SCOPED_TRACE(::testing::Message() << "round " << round);
    ExpectSameAsZlib(stream, capacity);
    if (HasFailure()) return;
  }
}

// zlib's own one-shot inflate into exactly capacity bytes, with the engine's statuses: the
// reference for InflateWithZlib, which inflates short streams in room of its own first.
int ZlibItself(std::uint8_t* destination, std::uint32_t& capacity, const std::uint8_t* source,
               std::uint32_t sourceLength) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return Z_MEM_ERROR;
  stream.next_in = const_cast<Bytef*>(source);
  stream.avail_in = sourceLength;
  stream.next_out = destination;
  stream.avail_out = capacity;
  const int status = inflate(&stream, Z_FINISH);
  const uLong written = stream.total_out;
  inflateEnd(&stream);
  if (status == Z_STREAM_END) {
    capacity = static_cast<std::uint32_t>(written);
    return Z_OK;
  }
  return status == Z_OK ? Z_BUF_ERROR : status;
}

// Short outputs, whole, damaged, cut, and longer than their room by less than a match or
// by more, on both sides of the size up to which the engine uses room of its own: every
// path leaves what zlib itself leaves in the buffer.
TEST(Inflate, ShortOutputsAgreeWithZlibItself) {
  std::mt19937 generator(20270105);
  const auto random = [&generator] { return static_cast<std::uint32_t>(generator()); };
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE};
  for (int round = 0; round < 3000; ++round) {
    const std::size_t n = round % 2 == 0 ? random() % 600 : 3800 + random() % 800;
    const Bytes data = round % 5 == 0 ? RandomBytes(n, random()) : SampleText(n);
    Bytes stream = DeflateStream(data, static_cast<int>(random() % 10), strategies[random() % 4]);
    if (round % 3 == 1) {
      for (unsigned flips = 1 + random() % 3; flips > 0 && !stream.empty(); --flips) {
        stream[random() % stream.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
      }
    }
    if (round % 7 == 2 && !stream.empty()) stream.resize(random() % stream.size());
    const std::size_t shortBy = random() % 4 == 0 ? random() % 300 : 0;
    const std::size_t capacity = shortBy > n ? 0 : n - shortBy + (random() % 3 == 0 ? random() % 300 : 0);
    SCOPED_TRACE(::testing::Message() << "round " << round << ", " << n << " bytes, capacity " << capacity);
    const Outcome itself = Decode(ZlibItself, stream, capacity);
    EXPECT_EQ(Decode(InflateWithZlib, stream, capacity), itself);
    for (const EnginePath& path : kEnginePaths) EXPECT_EQ(Decode(path.function, stream, capacity), itself) << path.name;
    if (HasFailure()) return;
  }
}

// A short stream that starts with a stored block is decoded at the destination itself, not
// in room of its own: also when compressed blocks follow it, or it is damaged or cut.
TEST(Inflate, ShortStreamsStartingStoredAgreeWithZlib) {
  const Bytes text = SampleText(3000);
  // Stored data first (level 0), then the rest compressed after a switch of level.
  const auto storedThenCompressed = [&text](std::size_t stored) {
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, 0), Z_OK);
    Bytes out(compressBound(static_cast<uLong>(text.size())) + 64);
    stream.next_in = const_cast<Bytef*>(text.data());
    stream.avail_in = static_cast<uInt>(stored);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_NO_FLUSH), Z_OK);
    EXPECT_EQ(deflateParams(&stream, 6, Z_DEFAULT_STRATEGY), Z_OK);
    stream.avail_in = static_cast<uInt>(text.size() - stored);
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
  };
  for (const std::size_t stored : {std::size_t{1}, std::size_t{100}, std::size_t{2000}}) {
    const Bytes stream = storedThenCompressed(stored);
    ASSERT_EQ(stream[2] & 0x06, 0) << "the first block is stored";
    for (const std::size_t capacity : {text.size(), text.size() - 1, stored, text.size() + 300}) {
      SCOPED_TRACE(::testing::Message() << stored << " bytes stored, capacity " << capacity);
      ExpectSameAsZlib(stream, capacity);
      ExpectSameAsZlib(Cut(stream, stream.size() - 5), capacity);
      Bytes damaged = stream;
      damaged[damaged.size() / 2] ^= 0x10;
      ExpectSameAsZlib(damaged, capacity);
    }
    EXPECT_EQ(Decode(Inflate, stream, text.size()).destination.size(), text.size() + kMargin);
    EXPECT_TRUE(std::equal(text.begin(), text.end(), Decode(Inflate, stream, text.size()).destination.begin()));
  }
}

// ---- Streams some inflaters accept but zlib refuses --------------------------------------

struct LenientStream {
  const char* what;
  Bytes stream;
  Bytes data;  // what a decoder that takes the stream makes of it
};

std::vector<LenientStream> LenientStreams() {
  std::vector<LenientStream> streams;
  const Bytes aaaa = {'a', 'a', 'a', 'a'};
  {
    // 287 literal/length codes: 225 of 8 bits, 62 of 9 (the end-of-block code among them).
    std::vector<unsigned> literal(287, 9);
    std::fill(literal.begin(), literal.begin() + 225, 8u);
    const auto codes = CanonicalCodes(literal);
    BitWriter out;
    DynamicHeader(out, literal, {1, 1});
    out.Code(codes['a'], literal['a']);
    out.Code(codes[256], literal[256]);
    streams.push_back({"287 literal/length codes", out.ZlibStream({'a'}), {'a'}});
  }
  {
    // 32 distance codes of 5 bits; 257 literal/length codes, 255 of 8 bits and 2 of 9.
    std::vector<unsigned> literal(257, 8);
    literal[255] = literal[256] = 9;
    const auto codes = CanonicalCodes(literal);
    BitWriter out;
    DynamicHeader(out, literal, std::vector<unsigned>(32, 5));
    out.Code(codes['a'], literal['a']);
    out.Code(codes[256], literal[256]);
    streams.push_back({"32 distance codes", out.ZlibStream({'a'}), {'a'}});
  }
  {
    // A literal/length table of one 1-bit code, the end of block "0", sent as "1".
    std::vector<unsigned> literal(257, 0);
    literal[256] = 1;
    BitWriter out;
    out.StoredBlock({'a', 'b', 'c'});
    DynamicHeader(out, literal, {0});
    out.Code(1, 1);
    streams.push_back(
        {"the unused code of a one-code literal/length table", out.ZlibStream({'a', 'b', 'c'}), {'a', 'b', 'c'}});
  }
  for (const bool oneCode : {false, true}) {
    // 'a' "0", length 3 "10", end "11"; a distance table of no code, or of one code "0"
    // sent as "1", so that a lenient decoder reads distance 1.
    std::vector<unsigned> literal(258, 0);
    literal['a'] = 1;
    literal[256] = literal[257] = 2;
    BitWriter out;
    DynamicHeader(out, literal, {oneCode ? 1u : 0u});
    out.Code(0, 1);
    out.Code(3, 2);
    out.Code(1, 1);
    out.Code(2, 2);
    streams.push_back({oneCode ? "the unused code of a one-code distance table" : "a length with no distance codes",
                       out.ZlibStream(aaaa), aaaa});
  }
  {
    // The fixed code's length code 286 (taken as 258 by a lenient decoder), distance 1.
    BitWriter out;
    out.Bits(1, 1);
    out.Bits(1, 2);
    FixedLiteral(out, 'a');
    FixedLiteral(out, 286);
    out.Code(0, 5);
    FixedLiteral(out, 256);
    streams.push_back({"the fixed code's length code 286", out.ZlibStream(Bytes(259, 'a')), Bytes(259, 'a')});
  }
  {
    // The fixed code's distance code 30 (taken as 24577 and 13 extra bits), far enough back.
    const Bytes start = RandomBytes(25000, 7);
    Bytes data = start;
    data.insert(data.end(), start.end() - 24577, start.end() - 24577 + 3);
    BitWriter out;
    out.StoredBlock(start);
    out.Bits(1, 1);
    out.Bits(1, 2);
    FixedLiteral(out, 257);
    out.Code(30, 5);
    out.Bits(0, 13);
    FixedLiteral(out, 256);
    streams.push_back({"the fixed code's distance code 30", out.ZlibStream(data), data});
  }
  return streams;
}

TEST(Inflate, StreamsZlibRefusesAreRefusedEvenWhereLibdeflateTakesThem) {
  for (const LenientStream& s : LenientStreams()) {
    SCOPED_TRACE(s.what);
#if ZUV_HAVE_LIBDEFLATE
    // The case is one where libdeflate alone would answer differently.
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    Bytes out(s.data.size());
    const libdeflate_result lenient =
        libdeflate_zlib_decompress(decompressor, s.stream.data(), s.stream.size(), out.data(), out.size(), nullptr);
    libdeflate_free_decompressor(decompressor);
    EXPECT_EQ(lenient, LIBDEFLATE_SUCCESS);
    EXPECT_EQ(out, s.data);
#endif
    const Outcome zlibAlone = Decode(InflateWithZlib, s.stream, s.data.size());
    EXPECT_EQ(zlibAlone.status, Z_DATA_ERROR);
    ExpectSameAsZlib(s.stream, s.data.size());
  }
}

}  // namespace
}  // namespace zuv::engine
