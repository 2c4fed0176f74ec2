#include "format/result_codes.h"

namespace zuv::format {

std::int32_t ReportedNumber(std::int32_t code) {
  return code >= kNoError && code <= kEmptyByteArray ? code : kUnexpectedError;
}

std::string MessageOf(std::int32_t code) {
  switch (ReportedNumber(code)) {
    case kNoError: return "No error";
    case kEmptyString: return "Empty string";
    case kInvalidCompressedString: return "Invalid compressed string";
    case kDamagedCompressedString: return "Damaged compressed string";
    case kCrcDataError: return "CRC data error";
    case kEmptyByteArray: return "Input byte array is empty";
    default: return "Unexpected error";
  }
}

}  // namespace zuv::format
