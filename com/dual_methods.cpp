// The methods of the dual interface _ZUVStringCompress: automation arguments in, the
// control's operation, automation results out. An output argument is replaced only when
// the operation changed it.
#include "com/automation_values.h"
#include "com/com_errors.h"
#include "com/control_object.h"

namespace zuv::com {
namespace {

// The byte operations' overload that reads its input where it lies.
using ByteMethod = std::int32_t (zuv::ZUVStringCompress::*)(std::span<const std::uint8_t>, zuv::ByteArray&);

// The input is read where the caller's array holds it (locked during the operation), and
// the output starts with no value: the operation sets it only on success, and the caller's
// output array is replaced only when that result differs from what it holds.
HRESULT ByteOperation(ByteMethod operation, zuv::ZUVStringCompress& control, SAFEARRAY** inputArray,
                      SAFEARRAY** outputArray, LONG* result) {
  if (!inputArray || !outputArray || !result) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    zuv::ByteArray output;
    {
      SafeArrayBytes input;
      const HRESULT hr = input.Open(*inputArray);
      if (FAILED(hr)) return hr;
      *result = (control.*operation)(input.Bytes(), output);
    }  // unlocked: the input may be the output array, replaced below
    if (output && !SafeArrayHolds(*outputArray, *output)) {
      SAFEARRAY* replacement = SafeArrayFromBytes(output);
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
      BSTR replacement = BstrFromText(output);
      SysFreeString(*outputString);
      *outputString = replacement;
    }
    return S_OK;
  });
}

}  // namespace

HRESULT ControlObject::ByteCompress(SAFEARRAY** InputByte, SAFEARRAY** OutPutByte, LONG* result) {
  return ByteOperation(static_cast<ByteMethod>(&zuv::ZUVStringCompress::ByteCompress), control_, InputByte, OutPutByte,
                       result);
}

HRESULT ControlObject::StringCompress(BSTR InputString, BSTR* OutPutString, LONG* result) {
  return StringOperation(&zuv::ZUVStringCompress::StringCompress, control_, InputString, OutPutString, result);
}

HRESULT ControlObject::ByteUncompress(SAFEARRAY** InputByte, SAFEARRAY** OutPutByte, LONG* result) {
  return ByteOperation(static_cast<ByteMethod>(&zuv::ZUVStringCompress::ByteUncompress), control_, InputByte,
                       OutPutByte, result);
}

HRESULT ControlObject::StringUncompress(BSTR InputString, BSTR* OutPutString, LONG* result) {
  return StringOperation(&zuv::ZUVStringCompress::StringUncompress, control_, InputString, OutPutString, result);
}

HRESULT ControlObject::ControlName(BSTR* result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  return GuardedCall([&]() -> HRESULT {
    *result = BstrFromText(control_.ControlName());
    return S_OK;
  });
}

HRESULT ControlObject::About(VARIANT* result) {
  if (!result) return E_POINTER;
  VariantInit(result);
  return GuardedCall([&]() -> HRESULT {
    control_.About();
    return S_OK;
  });
}

}  // namespace zuv::com
