// The container checksum by its byte-by-byte definition, written again for the tests and
// the fuzzers to compare the project's own against: low = high = 0; for each byte x,
// low += x, high += low, then low is reduced mod 65531 when above 65531 and high mod 32761
// when above 32761. Header-only and without GoogleTest, for the fuzzers too.
#pragma once

#include <cstdint>
#include <span>

// Left out of a fuzzer's coverage: the comparisons, traced for every byte, would take most
// of the time and guide nothing.
#if defined(__clang__)
#define ZUV_TEST_NOT_COVERED __attribute__((no_sanitize("coverage")))
#else
#define ZUV_TEST_NOT_COVERED
#endif

namespace zuv::testing {

inline constexpr std::uint32_t kChecksumLowModulus = 65531;
inline constexpr std::uint32_t kChecksumHighModulus = 32761;

// The two sums, one byte at a time.
struct ReferenceSums {
  std::uint32_t low = 0;
  std::uint32_t high = 0;

  ZUV_TEST_NOT_COVERED void Add(std::uint8_t x) {
    low += x;
    high += low;  // the low sum before its reduction
    if (low > kChecksumLowModulus) low %= kChecksumLowModulus;
    if (high > kChecksumHighModulus) high %= kChecksumHighModulus;
  }
  std::int32_t Value() const { return static_cast<std::int32_t>((high << 16) | low); }
};

ZUV_TEST_NOT_COVERED inline ReferenceSums ReferenceSumsOf(std::span<const std::uint8_t> bytes) {
  ReferenceSums sums;
  for (const std::uint8_t x : bytes) sums.Add(x);
  return sums;
}

inline std::int32_t ReferenceChecksum(std::span<const std::uint8_t> bytes) { return ReferenceSumsOf(bytes).Value(); }

}  // namespace zuv::testing
