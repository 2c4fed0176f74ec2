// The container checksum by its byte-by-byte definition, written again for the fuzzers to
// compare the project's own against: low = high = 0; for each byte x, low += x, high += low,
// then low is reduced mod 65531 when above 65531 and high mod 32761 when above 32761.
#pragma once

#include <cstdint>
#include <span>

namespace zuv::fuzz {

// Left out of the coverage: its comparisons, traced for every byte, would take most of the
// time and guide nothing.
__attribute__((no_sanitize("coverage"))) inline std::int32_t ReferenceChecksum(std::span<const std::uint8_t> bytes) {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  for (const std::uint8_t x : bytes) {
    low += x;
    high += low;
    if (low > 65531) low %= 65531;
    if (high > 32761) high %= 32761;
  }
  return static_cast<std::int32_t>((high << 16) | low);
}

}  // namespace zuv::fuzz
