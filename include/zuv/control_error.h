// The error that ZUVStringCompress operations raise to their caller.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "zuv/api.h"

namespace zuv {

// Error numbers that reach a caller.
inline constexpr std::int32_t kErrorOverflow = 6;             // a size beyond the 32-bit range
inline constexpr std::int32_t kErrorSubscriptOutOfRange = 9;  // an empty buffer given to the engine bridge
inline constexpr std::int32_t kErrorEngineUnavailable = 5001; // the compression engine could not be prepared
inline constexpr std::int32_t kErrorMultiByteCodePage = 5002; // the system's ANSI code page is not single-byte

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
