// The inflater's Adler-32 against zlib's adler32, every form the build has.
#include "engine/adler32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "tests/support/sample_data.h"
#include "tests/support/shifted_stack.h"

namespace zuv::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t ZlibAdler(std::uint32_t adler, const Bytes& data, std::size_t from) {
  return static_cast<std::uint32_t>(adler32(adler, data.data() + from, static_cast<uInt>(data.size() - from)));
}

// Lengths around the vector step (64 bytes) and the block after which the sums are reduced
// (5760), all-0xFF data (the largest sums), and a start from an earlier part's value.
TEST(Adler32, GivesZlibsValueInEveryForm) {
  using Form = std::uint32_t (*)(std::uint32_t, const std::uint8_t*, std::size_t);
  const Form forms[] = {Adler32, Adler32Portable};
  for (const std::size_t n :
       {0u, 1u, 3u, 31u, 32u, 33u, 63u, 64u, 65u, 100u, 5759u, 5760u, 5761u, 11520u, 11551u, 100000u}) {
    for (const Bytes& data : {testing::SampleText(n), testing::RandomBytes(n, 3), Bytes(n, 0xFF)}) {
      SCOPED_TRACE(::testing::Message() << n << " bytes, first " << (n ? int{data[0]} : -1));
      const std::size_t split = n / 3;
      const std::uint32_t head =
          ZlibAdler(1, Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(split)), 0);
      for (const Form form : forms) {
        EXPECT_EQ(form(1, data.data(), data.size()), ZlibAdler(1, data, 0));
        EXPECT_EQ(form(head, data.data() + split, n - split), ZlibAdler(head, data, split));
      }
    }
  }
}

#ifdef ZUV_TEST_SHIFTED_STACK
// The vector form called where 32-bit Windows may leave the stack, 4 bytes aligned only.
TEST(Adler32, GivesZlibsValueOnAStackOffItsAlignment) {
  const Bytes data = testing::RandomBytes(70000, 5);
  const std::uint32_t expected = ZlibAdler(1, data, 0);
  const auto check = [&data, expected] { EXPECT_EQ(Adler32(1, data.data(), data.size()), expected); };
  testing::RunOnShiftedStack<4>(check);
  testing::RunOnShiftedStack<8>(check);
  testing::RunOnShiftedStack<12>(check);
}
#endif

}  // namespace
}  // namespace zuv::engine
