// The number and description that an exception leaving an operation becomes, for the
// interfaces that cannot pass C++ exceptions on: the C API (answers -1 and keeps them)
// and the COM server (a COM error 0x800A0000 + number with an error object).
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace zuv::control {

struct RaisedError {
  std::int32_t number = 0;
  std::string description;  // UTF-8
  std::string reason;       // ControlError's reason, for people; often empty
};

// ControlError keeps its number, description and reason; std::bad_alloc is 7 "Out of memory";
// any other exception is 51 with its text ("Internal error" when it has none). 7 and 51 are
// the numbers the Basic run time gives the same failures, which scripting clients know.
RaisedError RaisedErrorOf(std::exception_ptr error);

}  // namespace zuv::control
