// The checksum over byte sequences, its packing of two sums into one value, and its
// text form. The fast checksum is compared with the byte-by-byte definition on inputs built
// to reach each bound exactly, on runs, and on random bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "format/checksum.h"
#include "format/checksum_sums.h"
#include "tests/support/case_name.h"
#include "tests/support/reference_checksum.h"
#include "tests/support/shifted_stack.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kLowModulus = zuv::testing::kChecksumLowModulus;
constexpr std::uint32_t kHighModulus = zuv::testing::kChecksumHighModulus;

// The definition, one byte at a time: the oracle for everything below.
using zuv::testing::ReferenceSums;
ReferenceSums ReferenceOf(std::span<const std::uint8_t> bytes) { return zuv::testing::ReferenceSumsOf(bytes); }

// Every form this processor runs (scalar, and SSE2 and AVX2 where there are), and Checksum.
void ExpectMatchesReference(std::span<const std::uint8_t> bytes, const std::string& label) {
  const std::int32_t expected = ReferenceOf(bytes).Value();
  for (const auto& form : zuv::format::checksum_detail::AvailableForms()) {
    EXPECT_EQ(zuv::format::checksum_detail::ChecksumWith(form, bytes), expected)
        << form.name << ": " << label << ", " << bytes.size() << " bytes";
  }
  EXPECT_EQ(zuv::format::Checksum(bytes), expected) << label << ", " << bytes.size() << " bytes";
}

Bytes Repeated(std::size_t count, std::uint8_t value, const Bytes& tail = {}) {
  // Sized once and filled, not grown by insert: GCC 12 at -O3 misreads the inlined growth
  // of a vector (false -Warray-bounds and -Wstringop-overread reports).
  Bytes bytes(count + tail.size(), value);
  std::copy(tail.begin(), tail.end(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
  return bytes;
}

struct ChecksumCase {
  const char* name;
  Bytes input;
  std::int32_t value;
  const char* text;
};

// Test names show the case's name, not its bytes.
void PrintTo(const ChecksumCase& c, std::ostream* out) { *out << c.name; }

class ChecksumOf : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(ChecksumOf, SumsTheBytesAndReducesEachSumPastItsModulus) {
  const ChecksumCase& c = GetParam();
  const std::int32_t value = zuv::format::Checksum(c.input);
  EXPECT_EQ(value, c.value) << std::hex << value;
  EXPECT_EQ(zuv::format::ChecksumText(value), c.text);
}

// The low sum is reduced only past 65531 (it may stay at exactly 65531), the high sum has
// its own modulus 32761 and takes in the low sum before that is reduced.
INSTANTIATE_TEST_SUITE_P(
    TwoSums, ChecksumOf,
    ::testing::Values(ChecksumCase{"Empty", {}, 0, "0"}, ChecksumCase{"OneByte", {0x61}, 0x00610061, "610061"},
                      ChecksumCase{"Abc", {0x61, 0x62, 0x63}, 0x024A0126, "24A0126"},
                      ChecksumCase{"LowSumReachesItsModulus", Repeated(256, 0xFF, {0xFB}), 0x0689FFFB, "689FFFB"},
                      ChecksumCase{"LowSumStaysAtItsModulus", Repeated(256, 0xFF, {0xFB, 0x00}), 0x0692FFFB, "692FFFB"},
                      ChecksumCase{"LowSumPassesItsModulus", Repeated(257, 0xFF), 0x068D0004, "68D0004"},
                      ChecksumCase{"HighSumPassesItsModulus", Repeated(300, 0xFF), 0x35B82AD9, "35B82AD9"}),
    zuv::testing::CaseName());

// A stored text matches only the exact text: no leading zeros, no lower case, no other value.
// The forms are every one this processor runs, so that the tests below compare each with
// the definition: a build that left out a vector form would run only its slower forms, and
// test only them. The processor is asked here directly, not through the code under test.
TEST(ChecksumForms, AreEachFormTheProcessorRuns) {
  std::vector<std::string> names;
  for (const auto& form : zuv::format::checksum_detail::AvailableForms()) names.emplace_back(form.name);
  std::vector<std::string> expected = {"scalar"};
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse2")) expected.emplace_back("sse2");
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) expected.emplace_back("avx2");
#endif
  EXPECT_EQ(names, expected);
}

#ifdef ZUV_TEST_SHIFTED_STACK
// Every form, called as a 32-bit Windows caller may call it, with the stack at each 4-byte
// step off 16-byte alignment: a short input (one block) and one that wraps many times.
TEST(ChecksumForms, RunOnAStackAlignedTo4BytesOnly) {
  std::mt19937 random(7);
  for (const std::size_t length : {200u, 70000u}) {
    Bytes bytes(length);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    const auto check = [&bytes] { ExpectMatchesReference(bytes, "on a shifted stack"); };
    zuv::testing::RunOnShiftedStack<4>(check);
    zuv::testing::RunOnShiftedStack<8>(check);
    zuv::testing::RunOnShiftedStack<12>(check);
  }
}
#endif

TEST(ChecksumText, MatchesOnlyTheExactText) {
  struct Case {
    const char* text;
    std::int32_t checksum;
    bool matches;
  };
  const Case cases[] = {{"0", 0, true},
                        {"00", 0, false},
                        {"", 0, false},
                        {"24A0126", 0x024A0126, true},
                        {"024A0126", 0x024A0126, false},
                        {"24a0126", 0x024A0126, false},
                        {"7FF9FFFB", 0x7FF9FFFB, true},
                        {"7FF9FFFC", 0x7FF9FFFB, false},
                        {"F", 0xF, true},
                        {"10", 0xF, false},
                        {"FFFFFFFF", -1, true},
                        {"FFFFFFF", -1, false}};
  for (const Case& c : cases)
    EXPECT_EQ(zuv::format::IsChecksumText(c.text, c.checksum), c.matches) << '"' << c.text << '"';
}

TEST(ChecksumText, IsUpperCaseHexadecimalWithoutLeadingZeros) {
  EXPECT_EQ(zuv::format::ChecksumText(0), "0");
  EXPECT_EQ(zuv::format::ChecksumText(0x024A0126), "24A0126");
  EXPECT_EQ(zuv::format::ChecksumText(0x7FF9FFFB), "7FF9FFFB");
}

TEST(PackSums, KeepsTheLow16BitsOfEachArgument) {
  struct Case {
    std::int32_t low;
    std::int32_t high;
    std::int32_t packed;
  };
  const Case cases[] = {
      {0, 0, 0},
      {0xFFFB, 0x7FF9, 0x7FF9FFFB},
      {0x12345678, static_cast<std::int32_t>(0x9ABCDEF0u), static_cast<std::int32_t>(0xDEF05678u)},
      {-1, 0x00010000, 0x0000FFFF},
      {0x00010000, -1, static_cast<std::int32_t>(0xFFFF0000u)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zuv::format::PackSums(c.low, c.high), c.packed) << std::hex << c.low << ' ' << c.high;
  }
}

// Bytes whose total is exactly `total`: bytes of 255, then the rest.
Bytes WithTotal(std::uint64_t total) {
  Bytes bytes(static_cast<std::size_t>(total / 255), 0xFF);
  if (total % 255 != 0) bytes.push_back(static_cast<std::uint8_t>(total % 255));
  return bytes;
}

// Appends zero bytes until the byte `pick` chooses (1..255, or 0 for none yet) brings the
// high sum's residue to 0, then that byte. Zero bytes add the low sum each time, so the
// needed byte keeps changing. True when it landed within `limit` bytes.
template <typename Pick>
bool LandHighResidueOnZero(Bytes& bytes, Pick pick, std::size_t limit = 200000) {
  ReferenceSums sums = ReferenceOf(bytes);
  for (std::size_t added = 0; added < limit; ++added) {
    const std::uint32_t needed = (kHighModulus - (sums.high + sums.low) % kHighModulus) % kHighModulus;
    const std::uint8_t x = needed <= 255 ? pick(sums.low, static_cast<std::uint8_t>(needed)) : 0;
    bytes.push_back(x);
    sums.Add(x);
    if (x != 0) return sums.high % kHighModulus == 0;
    if (sums.high % kHighModulus == 0) return true;
  }
  return false;
}

// Which of 0 and 32761 the high sum shows when its residue is 0 follows from the last
// addition: below 32761 it stays at 32761, above it is reduced to 0.
TEST(ChecksumBounds, HighSumLandsOnItsModulusOrZeroByTheLastAddition) {
  struct Case {
    std::uint64_t total;  // sets the low sum, which zero bytes then add unchanged
    std::uint32_t high;   // the high sum when zero bytes bring its residue to 0
  };
  const Case cases[] = {{1, kHighModulus},
                        {2, kHighModulus},
                        {32505, kHighModulus},
                        {32640, kHighModulus},
                        {32760, kHighModulus},
                        {32762, 0},
                        {40000, 0},
                        {65530, 0},
                        {65531, 0},
                        {65531 + 1, kHighModulus},
                        {3 * 65531 + 100, kHighModulus},
                        {5 * 65531 + 50000, 0}};
  for (const Case& c : cases) {
    Bytes bytes = WithTotal(c.total);
    ASSERT_TRUE(LandHighResidueOnZero(bytes, [](std::uint32_t, std::uint8_t) { return std::uint8_t{0}; }));
    EXPECT_EQ(ReferenceOf(bytes).high, c.high) << c.total;
    ExpectMatchesReference(bytes, "zeros after a total of " + std::to_string(c.total));
  }
}

// The same with the landing byte not zero: the last addition is the low sum before it
// plus the byte, taken before the low sum's own reduction (which can leave a small low sum
// while the addition was above 65531).
TEST(ChecksumBounds, LastByteBringsTheHighResidueToZero) {
  const std::uint64_t totals[] = {0, 1, 1000, 32505, 32600, 32700, 40000, 65300, 65400, 65531, 65531 + 30000};
  for (const std::uint64_t total : totals) {
    for (const bool wrapping : {false, true}) {
      Bytes bytes = WithTotal(total);
      // The byte that lands, chosen to make the low sum wrap or not (where it can).
      const bool landed = LandHighResidueOnZero(bytes, [wrapping](std::uint32_t low, std::uint8_t needed) {
        const bool wraps = low + needed > kLowModulus;
        return wraps == wrapping ? needed : std::uint8_t{0};
      });
      if (!landed) continue;  // a low sum this far from 65531 never wraps on one byte
      ExpectMatchesReference(bytes, "landing byte after a total of " + std::to_string(total));
    }
  }
}

// A byte that brings the low sum to exactly 32761 adds 32761 to a high sum of residue 0 and
// so flips it between 32761 and 0, and so does every zero byte after it.
TEST(ChecksumBounds, HighSumFlipsOnEachAdditionOfExactlyItsModulus) {
  Bytes bytes = WithTotal(32640);
  ASSERT_TRUE(LandHighResidueOnZero(bytes, [](std::uint32_t, std::uint8_t) { return std::uint8_t{0}; }));
  ASSERT_EQ(ReferenceOf(bytes).high, kHighModulus);
  bytes.push_back(32761 - 32640);
  for (int zeros = 0; zeros < 6; ++zeros) {
    ASSERT_EQ(ReferenceOf(bytes).low, kHighModulus);
    EXPECT_EQ(ReferenceOf(bytes).high, zeros % 2 == 0 ? 0u : kHighModulus);
    ExpectMatchesReference(bytes, std::to_string(zeros) + " zeros after the low sum reached 32761");
    bytes.push_back(0);
  }
}

// The low sum is 65531, not 0, whenever the total is a multiple of 65531 above 0.
TEST(ChecksumBounds, LowSumStaysAtItsModulusOnExactMultiples) {
  for (const std::uint64_t multiple : {1u, 2u, 3u, 7u}) {
    Bytes bytes = WithTotal(multiple * kLowModulus);
    for (int more = 0; more < 3; ++more) {
      ASSERT_EQ(ReferenceOf(bytes).low, kLowModulus);
      ExpectMatchesReference(bytes, std::to_string(multiple) + " times 65531");
      bytes.push_back(0);
    }
    bytes.push_back(1);
    ExpectMatchesReference(bytes, std::to_string(multiple) + " times 65531, then 1");
  }
}

// The low sum wraps on a chosen byte: the bytes before it total exactly 65531 and every
// byte from it on is 1. Places around the 16- and 32-byte chunks, the 256-byte blocks and
// the 5632-byte spans the fast forms work in.
TEST(ChecksumBounds, LowSumWrapsAtEveryPlaceAroundChunksBlocksAndSpans) {
  std::vector<std::size_t> places;
  for (std::size_t place = 258; place < 300; ++place) places.push_back(place);
  for (const std::size_t boundary : {512u, 768u, 1024u, 5632u, 11264u, 16896u}) {
    for (std::size_t place = boundary - 34; place <= boundary + 34; ++place) places.push_back(place);
  }
  for (const std::size_t place : places) {
    // place - 1 bytes totalling 65531 (each 255 at most, as place - 1 >= 257).
    const std::size_t before = place - 1;
    Bytes bytes(before, static_cast<std::uint8_t>(kLowModulus / before));
    std::fill_n(bytes.begin(), kLowModulus % before, static_cast<std::uint8_t>(kLowModulus / before + 1));
    bytes.resize(place + 40, 1);
    ExpectMatchesReference(bytes, "wrap on byte " + std::to_string(place));
  }
}

// Runs of one byte value, of every length up to past the first wrap of 0xFF, and long ones.
TEST(ChecksumRuns, MatchTheDefinition) {
  for (const std::uint8_t value : Bytes{0x00, 0x01, 0x80, 0xFE, 0xFF}) {
    for (std::size_t length = 0; length <= 700; ++length) {
      ExpectMatchesReference(Repeated(length, value), "run of " + std::to_string(value));
    }
    for (const std::size_t length : {5631u, 5632u, 5633u, 65535u, 65536u, 300001u}) {
      ExpectMatchesReference(Repeated(length, value), "run of " + std::to_string(value));
    }
  }
}

// Random bytes of assorted mixes (uniform, text, mostly 0x00, mostly 0xFF, only 0x00 and
// 0xFF), at lengths around every chunk, block and span boundary, starting at every place
// within a 32-byte chunk.
TEST(ChecksumRandom, MatchesTheDefinition) {
  std::mt19937 random(20240607);
  const auto mixed = [&random](std::size_t length, int mix) {
    Bytes bytes(length);
    for (auto& byte : bytes) {
      const auto r = random();
      switch (mix) {
        case 0: byte = static_cast<std::uint8_t>(r); break;
        case 1: byte = static_cast<std::uint8_t>('a' + r % 26); break;
        case 2: byte = r % 16 == 0 ? static_cast<std::uint8_t>(r >> 8) : 0; break;
        case 3: byte = r % 16 == 0 ? static_cast<std::uint8_t>(r >> 8) : 0xFF; break;
        default: byte = r % 2 == 0 ? 0 : 0xFF; break;
      }
    }
    return bytes;
  };
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= 600; ++length) lengths.push_back(length);
  for (const std::size_t boundary : {1024u, 5632u, 11264u, 65536u}) {
    for (std::size_t length = boundary - 33; length <= boundary + 33; length += 3) lengths.push_back(length);
  }
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const int mix = static_cast<int>(i % 5);
    const Bytes buffer = mixed(lengths[i] + 31, mix);
    const std::size_t offset = i % 32;
    const std::span<const std::uint8_t> bytes(buffer.data() + offset, lengths[i]);
    ExpectMatchesReference(bytes, "mix " + std::to_string(mix) + " at offset " + std::to_string(offset));
  }
}

// Fuzz-style: long random inputs made of runs and random stretches, checked at every
// prefix where the definition's sums reach a bound.
TEST(ChecksumRandom, MatchesTheDefinitionWhereverASumReachesABound) {
  std::mt19937 random(7);
  Bytes bytes;
  while (bytes.size() < 400000) {
    const std::size_t length = 1 + random() % 3000;
    const auto r = random();
    const auto value = static_cast<std::uint8_t>(r >> 8);
    for (std::size_t i = 0; i < length; ++i) {
      bytes.push_back(r % 3 == 0 ? value : r % 3 == 1 ? static_cast<std::uint8_t>(random() % 256) : 0);
    }
  }
  ReferenceSums sums;
  int checked = 0;
  for (std::size_t length = 1; length <= bytes.size(); ++length) {
    sums.Add(bytes[length - 1]);
    const bool atBound = sums.high % kHighModulus == 0 || sums.low == kLowModulus;
    if (!atBound || checked >= 120) continue;
    ++checked;
    ExpectMatchesReference(std::span(bytes.data(), length), "prefix at a bound");
  }
  EXPECT_GT(checked, 0);
}

}  // namespace

namespace {

// Data followed by blanks, as a buffer that a stream filled in part: the same value as the
// padded buffer made in full, for paddings that cross the low sum's wraps and land the
// high sum on its bounds.
TEST(ChecksumOfPadded, EqualsTheChecksumOfThePaddedBuffer) {
  std::mt19937 random(5);
  for (const std::uint8_t pad : {std::uint8_t{0x20}, std::uint8_t{0xFF}, std::uint8_t{1}}) {
    for (int round = 0; round < 300; ++round) {
      std::vector<std::uint8_t> data(random() % 700);
      const unsigned spread = round % 3 == 0 ? 1u : 256u;
      for (auto& byte : data) byte = static_cast<std::uint8_t>(random() % spread);
      const std::size_t padding = round < 100 ? static_cast<std::size_t>(round) : random() % 200000;
      std::vector<std::uint8_t> padded = data;
      padded.resize(data.size() + padding, pad);
      ASSERT_EQ(zuv::format::ChecksumOfPadded(data, padded.size(), pad), zuv::format::Checksum(padded))
          << "pad " << int{pad} << " data " << data.size() << " padding " << padding;
    }
  }
}

}  // namespace

namespace {

// Paddings after which the high sum sits exactly at 32761 or at 0, found by running the
// definition byte by byte over the blanks.
TEST(ChecksumOfPadded, PaddingsThatLeaveTheHighSumOnItsBounds) {
  const std::vector<std::uint8_t> data = {0x61, 0x62, 0x63};
  std::uint32_t low = 0x126, high = 0x24A;  // the sums of abc
  int checked = 0;
  for (std::size_t padding = 1; padding <= 400000 && checked < 40; ++padding) {
    low += 0x20;
    high += low;
    if (low > 65531) low %= 65531;
    if (high > 32761) high %= 32761;
    if (high != 0 && high != 32761) continue;
    ++checked;
    EXPECT_EQ(zuv::format::ChecksumOfPadded(data, data.size() + padding, 0x20),
              static_cast<std::int32_t>((high << 16) | low))
        << "padding " << padding;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
