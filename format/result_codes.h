// The result codes of the control's operations.
#pragma once

#include <cstdint>
#include <string>

#include "zuv/result_codes.h"

namespace zuv::format {

inline constexpr std::int32_t kNoError = ZUV_RESULT_NO_ERROR;
inline constexpr std::int32_t kEmptyString = ZUV_RESULT_EMPTY_STRING;
inline constexpr std::int32_t kInvalidCompressedString = ZUV_RESULT_INVALID_COMPRESSED_STRING;
inline constexpr std::int32_t kDamagedCompressedString = ZUV_RESULT_DAMAGED_COMPRESSED_STRING;
inline constexpr std::int32_t kCrcDataError = ZUV_RESULT_CRC_DATA_ERROR;
inline constexpr std::int32_t kEmptyByteArray = ZUV_RESULT_EMPTY_BYTE_ARRAY;
inline constexpr std::int32_t kUnexpectedError = ZUV_RESULT_UNEXPECTED;

// The number an event carries for a code: 0..5 keep theirs, anything else is 255.
std::int32_t ReportedNumber(std::int32_t code);
std::string MessageOf(std::int32_t code);

}  // namespace zuv::format
