// The container's checksum: built like Adler-32 from a low and a high running sum, but
// with sums starting at 0, moduli 65531 and 32761, and a sum reduced only when it is
// strictly greater than its modulus. It is not the standard Adler-32. The value lies
// between 0 and 0x7FF9FFFB.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zuv::format {

// The checksum of data: (high << 16) | low, where for each byte x in order
//   low += x; high += low; then low is reduced mod 65531 if above 65531, and high mod 32761
//   if above 32761
// (high takes in low before its reduction). Empty data gives 0. A pure function, safe from
// any thread; the first call picks the fastest form the processor runs (checksum_sums.h).
std::int32_t Checksum(std::span<const std::uint8_t> data);

// The checksum of data followed by `length - data.size()` copies of pad (1..255; length at
// least data.size()), worked out without making those copies: for a buffer that a stream filled
// only in part, the rest still holding the blanks it was filled with.
std::int32_t ChecksumOfPadded(std::span<const std::uint8_t> data, std::uint64_t length, std::uint8_t pad);

// The low 16 bits of low as bits 0-15 and the low 16 bits of high as bits 16-31.
std::int32_t PackSums(std::int32_t low, std::int32_t high);

// Upper-case hexadecimal without leading zeros ("0" for zero), as containers store it.
std::string ChecksumText(std::int32_t checksum);

// Whether text is exactly ChecksumText(checksum), found without making that text.
bool IsChecksumText(std::string_view text, std::int32_t checksum);

}  // namespace zuv::format
