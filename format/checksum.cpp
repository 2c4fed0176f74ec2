#include "checksum.h"

#include <cstdio>

namespace zuv::format {
namespace {

constexpr std::int32_t kLowModulus = 65531;
constexpr std::int32_t kHighModulus = 32761;

}  // namespace

std::int32_t Checksum(std::span<const std::uint8_t> data) {
  std::int32_t low = 0;
  std::int32_t high = 0;
  for (const std::uint8_t x : data) {
    low += x;
    high += low;  // the low sum before its own reduction
    if (low > kLowModulus) low %= kLowModulus;
    if (high > kHighModulus) high %= kHighModulus;
  }
  return PackSums(low, high);
}

std::int32_t PackSums(std::int32_t low, std::int32_t high) {
  const auto low16 = static_cast<std::uint32_t>(low) & 0xFFFFu;
  const auto high16 = static_cast<std::uint32_t>(high) & 0xFFFFu;
  return static_cast<std::int32_t>((high16 << 16) | low16);
}

std::string ChecksumText(std::int32_t checksum) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(checksum));
  return text;
}

}  // namespace zuv::format
