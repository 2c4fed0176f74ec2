// Errors that reach a COM caller: the HRESULT of an error number and the error object
// (IErrorInfo) that carries its source and description, as scripting clients show them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include "zuv/control_error.h"

namespace zuv::com {

// Error numbers of the run time that are not the control's own.
inline constexpr std::int32_t kErrorOutOfMemory = 7;
inline constexpr std::int32_t kErrorInternal = 51;

// MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, number): 0x800A0000 + number, the form in
// which scripting clients show the number itself as Err.Number.
HRESULT ErrorResult(std::int32_t number);

// Sets the thread's error object and answers ErrorResult(number).
HRESULT RaiseComError(std::int32_t number, const std::wstring& description);

// The description of a caught error, from its UTF-8 text.
std::wstring DescriptionFromUtf8(const std::string& utf8);

// Runs one operation; an exception that leaves it becomes a COM error.
template <typename Operation>
HRESULT GuardedCall(Operation&& operation) noexcept {
  try {
    return operation();
  } catch (const zuv::ControlError& error) {
    return RaiseComError(error.Number(), DescriptionFromUtf8(error.Description()));
  } catch (const std::bad_alloc&) {
    return RaiseComError(kErrorOutOfMemory, L"Out of memory");
  } catch (const std::exception& error) {
    return RaiseComError(kErrorInternal, DescriptionFromUtf8(error.what()));
  } catch (...) {
    return RaiseComError(kErrorInternal, L"Internal error");
  }
}

}  // namespace zuv::com
