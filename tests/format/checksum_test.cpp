// The checksum over byte sequences, its packing of two sums into one value, and its
// text form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "checksum.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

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

class ChecksumValues : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(ChecksumValues, MatchTheWorkedValues) {
  const ChecksumCase& c = GetParam();
  const std::int32_t value = zuv::format::Checksum(c.input);
  EXPECT_EQ(value, c.value) << std::hex << value;
  EXPECT_EQ(zuv::format::ChecksumText(value), c.text);
}

// The low sum is reduced only past 65531 (it may stay at exactly 65531), the high sum has
// its own modulus 32761 and takes in the low sum before that is reduced.
INSTANTIATE_TEST_SUITE_P(
    Adler32, ChecksumValues,
    ::testing::Values(ChecksumCase{"Empty", {}, 0, "0"},
                      ChecksumCase{"OneByte", {0x61}, 0x00610061, "610061"},
                      ChecksumCase{"Abc", {0x61, 0x62, 0x63}, 0x024A0126, "24A0126"},
                      ChecksumCase{"LowSumReachesItsModulus", Repeated(256, 0xFF, {0xFB}), 0x0689FFFB, "689FFFB"},
                      ChecksumCase{"LowSumStaysAtItsModulus", Repeated(256, 0xFF, {0xFB, 0x00}), 0x0692FFFB,
                                   "692FFFB"},
                      ChecksumCase{"LowSumPassesItsModulus", Repeated(257, 0xFF), 0x068D0004, "68D0004"},
                      ChecksumCase{"HighSumPassesItsModulus", Repeated(300, 0xFF), 0x35B82AD9, "35B82AD9"}),
    [](const ::testing::TestParamInfo<ChecksumCase>& row) { return row.param.name; });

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

}  // namespace
