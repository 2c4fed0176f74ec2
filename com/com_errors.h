// Errors that reach a COM caller: the HRESULT of an error number and the error object
// (IErrorInfo) that carries its source and description, as scripting clients show them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include "control/raised_error.h"

namespace zuv::com {

// MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, number): 0x800A0000 + number, the form in
// which scripting clients show the number itself as Err.Number.
HRESULT ErrorResult(std::int32_t number);

// Sets the thread's error object and answers ErrorResult(number).
HRESULT RaiseComError(std::int32_t number, const std::wstring& description);
// The same for an error caught from an operation (its description is UTF-8). Never throws.
HRESULT RaiseComError(const zuv::control::RaisedError& error) noexcept;

// Runs one operation; an exception that leaves it becomes a COM error.
template <typename Operation>
HRESULT GuardedCall(Operation&& operation) noexcept {
  try {
    return operation();
  } catch (...) {
    return RaiseComError(zuv::control::RaisedErrorOf(std::current_exception()));
  }
}

}  // namespace zuv::com
