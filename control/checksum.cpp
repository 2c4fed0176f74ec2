/*
 * Folds bytes into two running sums, packs the sums into one 32-bit value and prints it as text.
 * The order of adding and reducing determines the value, so changing it would stop checksums from
 * matching those already stored.
 */
#include "checksum.h"

#include <cstdio>

namespace zuv::control {
namespace {

constexpr std::int32_t kLowModulus = 65531;
constexpr std::int32_t kHighModulus = 32761;

}  // namespace

std::int32_t Adler32(std::span<const std::uint8_t> gData) {
  std::int32_t low = 0;
  std::int32_t high = 0;
  for (const std::uint8_t x : gData) {
    low += x;
    high += low;  // the low sum before its own reduction
    if (low > kLowModulus) low %= kLowModulus;
    if (high > kHighModulus) high %= kHighModulus;
  }
  // For the bytes 1 and 2, low goes 1, 3 and high goes 1, 4, giving 0x00040003, or "40003" as
  // text. Neither sum exceeds its modulus here, so both fit in 16 bits.
  return SetHILOword(low, high);
}

std::int32_t SetHILOword(const std::int32_t& Loword, const std::int32_t& Hiword) {
  const auto low = static_cast<std::uint32_t>(Loword) & 0xFFFFu;
  const auto high = static_cast<std::uint32_t>(Hiword) & 0xFFFFu;
  return static_cast<std::int32_t>((high << 16) | low);
}

std::string ChecksumText(std::int32_t checksum) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(checksum));
  return text;
}

}  // namespace zuv::control
