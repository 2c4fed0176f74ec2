// The result codes of the control's operations.
#pragma once

#include <cstdint>
#include <string>

namespace zuv::format {

inline constexpr std::int32_t kNoError = 0;
inline constexpr std::int32_t kEmptyString = 1;
inline constexpr std::int32_t kInvalidCompressedString = 2;
inline constexpr std::int32_t kDamagedCompressedString = 3;
inline constexpr std::int32_t kCrcDataError = 4;
inline constexpr std::int32_t kEmptyByteArray = 5;
inline constexpr std::int32_t kUnexpectedError = 255;

// The number an event carries for a code: 0..5 keep theirs, anything else is 255.
std::int32_t ReportedNumber(std::int32_t code);
std::string MessageOf(std::int32_t code);

}  // namespace zuv::format
