// The container's checksum: built like Adler-32 from a low and a high running sum, but
// with sums starting at 0, moduli 65531 and 32761, and a sum reduced only when it is
// strictly greater than its modulus. It is not the standard Adler-32.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zuv::control {

std::int32_t Adler32(std::span<const std::uint8_t> gData);

// The low 16 bits of Loword as bits 0-15 and the low 16 bits of Hiword as bits 16-31.
std::int32_t SetHILOword(const std::int32_t& Loword, const std::int32_t& Hiword);

// Upper-case hexadecimal without leading zeros ("0" for zero), as containers store it.
std::string ChecksumText(std::int32_t checksum);

}  // namespace zuv::control
