// The error that ZUVStringCompress operations raise to their caller.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "zuv/api.h"
#include "zuv/error_numbers.h"

namespace zuv {

// Error numbers that reach a caller (zuv/error_numbers.h says what each means).
inline constexpr std::int32_t kErrorOverflow = ZUV_ERROR_OVERFLOW;
inline constexpr std::int32_t kErrorOutOfMemory = ZUV_ERROR_OUT_OF_MEMORY;
inline constexpr std::int32_t kErrorSubscriptOutOfRange = ZUV_ERROR_SUBSCRIPT_OUT_OF_RANGE;
inline constexpr std::int32_t kErrorInternal = ZUV_ERROR_INTERNAL;
inline constexpr std::int32_t kErrorEngineUnavailable = ZUV_ERROR_ENGINE_UNAVAILABLE;
inline constexpr std::int32_t kErrorMultiByteCodePage = ZUV_ERROR_MULTI_BYTE_CODE_PAGE;
inline constexpr std::int32_t kErrorInvalidArgument = ZUV_ERROR_INVALID_ARGUMENT;
inline constexpr std::int32_t kErrorJobNotStarted = ZUV_ERROR_JOB_NOT_STARTED;

// Number and Description are what the control reports to its caller (5001 keeps its
// fixed text). Reason says, for people, what went wrong beneath: the path, the check or
// the system's error ("cache folder /tmp/zuv-1000/ZUVSoftware is owned by another
// user"); it is empty when there is nothing to add.
class ZUV_API ControlError : public std::runtime_error {
 public:
  ControlError(std::int32_t number, const std::string& description, std::string reason = {})
      : std::runtime_error(description), number_(number), reason_(std::move(reason)) {}
  std::int32_t Number() const { return number_; }
  std::string Description() const { return what(); }
  const std::string& Reason() const { return reason_; }

 private:
  std::int32_t number_;
  std::string reason_;
};

}  // namespace zuv
