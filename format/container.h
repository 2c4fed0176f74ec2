// The compressed container: "ZUV", the uncompressed length in decimal, ",", the checksum
// in upper-case hexadecimal, ",", then the zlib stream of the data (the payload).
// Only the first two commas separate fields; the payload may hold any byte.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::format {

// The largest length a container can declare: its length field is a 32-bit signed number.
inline constexpr std::uint32_t kLargestDeclaredLength = 2147483647;

// "ZUV", the length in decimal, ",", the checksum in upper-case hexadecimal, ",": everything
// before the payload.
std::string ContainerHeader(std::uint32_t length, std::int32_t checksum);

std::vector<std::uint8_t> AssembleContainer(std::uint32_t length, std::int32_t checksum,
                                            std::span<const std::uint8_t> payload);

// The checksum text and the payload lie within the parsed container.
struct ContainerFields {
  std::int32_t declaredLength = 0;
  std::string_view checksumText;  // as stored, compared later character by character
  std::span<const std::uint8_t> payload;
};

// Checks a container's header in order: the magic, at least 6 characters, the first
// comma, a length that is a 32-bit number, the second comma, then a length above 0 and a
// payload that is not empty. True with the fields filled when all hold.
bool ParseContainer(std::span<const std::uint8_t> container, ContainerFields& fields);

}  // namespace zuv::format
