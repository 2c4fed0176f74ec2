// The methods of the dual interface _ZUVStringCompress: automation arguments in, the
// control's operation, automation results out. An output argument is replaced only when
// the operation changed it.
#include "com/automation_values.h"
#include "com/com_errors.h"
#include "com/control_object.h"

namespace zuv::com {
namespace {

HRESULT ByteOperation(std::int32_t (zuv::ZUVStringCompress::*operation)(const zuv::ByteArray&, zuv::ByteArray&),
                      zuv::ZUVStringCompress& control, SAFEARRAY** inputArray, SAFEARRAY** outputArray, LONG* result) {
  if (!inputArray || !outputArray || !result) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    zuv::ByteArray input;
    zuv::ByteArray output;
    HRESULT hr = BytesFromSafeArray(*inputArray, input);
    if (FAILED(hr)) return hr;
    hr = BytesFromSafeArray(*outputArray, output);
    if (FAILED(hr)) output.reset();
    const zuv::ByteArray before = output;
    *result = (control.*operation)(input, output);
    if (output != before) {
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
  return ByteOperation(&zuv::ZUVStringCompress::ByteCompress, control_, InputByte, OutPutByte, result);
}

HRESULT ControlObject::StringCompress(BSTR InputString, BSTR* OutPutString, LONG* result) {
  return StringOperation(&zuv::ZUVStringCompress::StringCompress, control_, InputString, OutPutString, result);
}

HRESULT ControlObject::ByteUncompress(SAFEARRAY** InputByte, SAFEARRAY** OutPutByte, LONG* result) {
  return ByteOperation(&zuv::ZUVStringCompress::ByteUncompress, control_, InputByte, OutPutByte, result);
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
