// The methods of the dual interface _ZUVStringCompress: automation arguments in, the
// control's operation, automation results out. An output argument is replaced only when
// the operation changed it.
#include <optional>
#include <span>

#include "com/automation_values.h"
#include "com/com_errors.h"
#include "com/control_object.h"
#include "control/control_services.h"

namespace zuv::com {
namespace {

// A byte operation on the caller's input, read where the array holds it (locked during
// the operation). It answers its result code and, on success only, sets restored to the
// bytes the output array is to hold. The caller's output array is replaced only when it
// does not already hold them.
template <typename Operation>
HRESULT ByteOperation(Operation operation, SAFEARRAY** inputArray, SAFEARRAY** outputArray, LONG* result) {
  if (!inputArray || !outputArray || !result) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    std::optional<std::span<const std::uint8_t>> restored;
    {
      SafeArrayBytes input;
      const HRESULT hr = input.Open(*inputArray);
      if (FAILED(hr)) return hr;
      *result = operation(input.Bytes(), restored);
    }  // unlocked: the input may be the output array, replaced below
    if (restored && !SafeArrayHolds(*outputArray, *restored)) {
      SAFEARRAY* replacement = SafeArrayFromBytes(*restored);
      if (*outputArray) SafeArrayDestroy(*outputArray);
      *outputArray = replacement;
    }
    return S_OK;
  });
}

HRESULT StringOperation(std::int32_t (zuv::ZUVStringCompress::*operation)(std::wstring_view, std::wstring&),
                        zuv::ZUVStringCompress& control, BSTR inputString, BSTR* outputString, LONG* result) {
  if (!outputString || !result) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    const std::wstring input = WideFromBstr(inputString);
    std::wstring output = WideFromBstr(*outputString);
    const std::wstring before = output;
    *result = (control.*operation)(input, output);
    if (output != before) {
      // Allocated while the old string still exists, so the new one has a different address.
      // ScriptArguments::WriteBack detects a change by comparing pointers and relies on this.
      BSTR replacement = BstrFromText(output);
      SysFreeString(*outputString);
      *outputString = replacement;
    }
    return S_OK;
  });
}

}  // namespace

HRESULT ControlObject::ByteCompress(SAFEARRAY** InputByte, SAFEARRAY** OutPutByte, LONG* result) {
  zuv::ByteArray container;
  return ByteOperation(
      [&](std::span<const std::uint8_t> input, std::optional<std::span<const std::uint8_t>>& restored) {
        const std::int32_t code = control_.ByteCompress(input, container);
        if (container) restored = *container;
        return code;
      },
      InputByte, OutPutByte, result);
}

HRESULT ControlObject::StringCompress(BSTR InputString, BSTR* OutPutString, LONG* result) {
  return StringOperation(&zuv::ZUVStringCompress::StringCompress, control_, InputString, OutPutString, result);
}

// The restored bytes go into the storage of the last call, whose pages are mapped and
// warm (a large new buffer's pages are each mapped afresh at their first write), and are
// copied from there into the new output array. Storage above kLargestKeptOutput is freed
// after the call rather than kept for the next.
HRESULT ControlObject::ByteUncompress(SAFEARRAY** InputByte, SAFEARRAY** OutPutByte, LONG* result) {
  const HRESULT hr = ByteOperation(
      [&](std::span<const std::uint8_t> input, std::optional<std::span<const std::uint8_t>>& restored) {
        const std::int32_t code = zuv::control::ByteUncompressReusing(control_, input, restoredStorage_);
        if (code == static_cast<std::int32_t>(zuv::ResultCode::NoError)) restored = restoredStorage_;
        return code;
      },
      InputByte, OutPutByte, result);
  if (restoredStorage_.capacity() > kLargestKeptOutput) std::vector<std::uint8_t>().swap(restoredStorage_);
  return hr;
}

HRESULT ControlObject::StringUncompress(BSTR InputString, BSTR* OutPutString, LONG* result) {
  return StringOperation(&zuv::ZUVStringCompress::StringUncompress, control_, InputString, OutPutString, result);
}

HRESULT ControlObject::ControlName(BSTR* result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  // *result is already null, so a failure inside the guarded call leaves the caller no stray
  // pointer to free.
  return GuardedCall([&]() -> HRESULT {
    *result = BstrFromText(control_.ControlName());
    return S_OK;
  });
}

HRESULT ControlObject::About(VARIANT* result) {
  if (!result) return E_POINTER;
  // The incoming contents of an out VARIANT are undefined, so it is initialized, not cleared.
  // About yields no value, and the result stays VT_EMPTY.
  VariantInit(result);
  return GuardedCall([&]() -> HRESULT {
    control_.About();
    return S_OK;
  });
}

}  // namespace zuv::com
