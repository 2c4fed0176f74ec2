/*
 * Converts bytes and text between COM automation types and the control's own, keeping a missing
 * array (NULL, no value) distinct from an empty one. Byte arrays are read through SafeArrayBytes,
 * which holds the array locked while its bytes are viewed; BytesFromVariant picks the conversion
 * by the variant's type, and TextFromVariantBytes builds on it. Unsuitable input comes back as an
 * HRESULT, while a BSTR or SAFEARRAY that cannot be made throws std::bad_alloc.
 */
#include "com/automation_values.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/ansi_text.h"

namespace zuv::com {
namespace {

// An array of VARIANTs, each converted to one byte; NULL is no array.
HRESULT BytesFromVariantArray(SAFEARRAY* array, zuv::ByteArray& bytes) {
  if (!array) {
    bytes.reset();
    return S_OK;
  }
  if (SafeArrayGetDim(array) != 1) return DISP_E_TYPEMISMATCH;
  LONG lower = 0;
  LONG upper = -1;
  SafeArrayGetLBound(array, 1, &lower);
  SafeArrayGetUBound(array, 1, &upper);
  std::vector<std::uint8_t> result;
  for (LONG i = lower; i <= upper; ++i) {
    VARIANT element;
    VariantInit(&element);
    HRESULT hr = SafeArrayGetElement(array, &i, &element);
    // Converts in place: the number 200 or the string "65" becomes a byte, while 300 does not fit
    // and fails the whole array. A VT_UI1 result owns nothing, so only the failure path has to
    // clear the element.
    if (SUCCEEDED(hr)) hr = VariantChangeType(&element, &element, 0, VT_UI1);
    if (FAILED(hr)) {
      VariantClear(&element);
      return DISP_E_TYPEMISMATCH;
    }
    result.push_back(V_UI1(&element));
  }
  // Assigned only once every element has converted, so a failure leaves the caller's bytes as they
  // were.
  bytes = std::move(result);
  return S_OK;
}

}  // namespace

// The length comes from the BSTR itself, so embedded null characters survive.
std::wstring WideFromBstr(BSTR value) { return value ? std::wstring(value, SysStringLen(value)) : std::wstring(); }

std::wstring WideFromText(const std::wstring& text) { return text; }
std::wstring WideFromText(const std::string& utf8) { return platform::Utf8ToWide(utf8); }

BSTR BstrFromText(const std::wstring& text) {
  BSTR result = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!result) throw std::bad_alloc();
  return result;
}

BSTR BstrFromText(const std::string& utf8) { return BstrFromText(platform::Utf8ToWide(utf8)); }

HRESULT SafeArrayBytes::Open(const SAFEARRAY* array) {
  // Drops the lock of an earlier Open, so a view can be reused and is empty if this call fails.
  Close();
  if (!array) return S_OK;
  SAFEARRAY* mutableArray = const_cast<SAFEARRAY*>(array);
  // Checks the size of the elements, not their type, so any array of one-byte elements passes.
  if (SafeArrayGetDim(mutableArray) != 1 || SafeArrayGetElemsize(mutableArray) != 1) return DISP_E_TYPEMISMATCH;
  LONG lower = 0;
  LONG upper = -1;
  if (FAILED(SafeArrayGetLBound(mutableArray, 1, &lower)) || FAILED(SafeArrayGetUBound(mutableArray, 1, &upper))) {
    return DISP_E_TYPEMISMATCH;
  }
  if (upper < lower) return S_OK;
  void* data = nullptr;
  const HRESULT hr = SafeArrayAccessData(mutableArray, &data);
  if (FAILED(hr)) return hr;
  locked_ = mutableArray;
  // Counted in 64 bits because upper - lower + 1 can exceed a LONG; bounds 1 to 5 give 5 bytes.
  bytes_ = std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data),
                                         static_cast<std::size_t>(static_cast<std::int64_t>(upper) - lower + 1));
  return S_OK;
}

void SafeArrayBytes::Close() {
  // locked_ is emptied as the lock is released, so the destructor cannot unlock again after an
  // explicit Close.
  if (locked_) SafeArrayUnaccessData(std::exchange(locked_, nullptr));
  bytes_ = {};
}

HRESULT BytesFromSafeArray(const SAFEARRAY* array, zuv::ByteArray& bytes) {
  SafeArrayBytes view;
  const HRESULT hr = view.Open(array);
  if (FAILED(hr)) return hr;
  // Open succeeds with no bytes for NULL and for an empty array alike, so the pointer decides
  // between no value and a value of length 0.
  if (array) {
    bytes.emplace(view.Bytes().begin(), view.Bytes().end());
  } else {
    bytes.reset();
  }
  return S_OK;
}

bool SafeArrayHolds(const SAFEARRAY* array, std::span<const std::uint8_t> bytes) {
  SafeArrayBytes view;
  if (!array || FAILED(view.Open(array))) return false;
  // Compares lengths as well as contents; an empty array matches empty bytes.
  return std::equal(view.Bytes().begin(), view.Bytes().end(), bytes.begin(), bytes.end());
}

SAFEARRAY* SafeArrayFromBytes(const zuv::ByteArray& bytes) {
  if (!bytes) return nullptr;
  return SafeArrayFromBytes(std::span<const std::uint8_t>(*bytes));
}

SAFEARRAY* SafeArrayFromBytes(std::span<const std::uint8_t> bytes) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  if (!array) throw std::bad_alloc();
  if (!bytes.empty()) {
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
      // Nobody else holds the new array yet, so it is freed here before the throw.
      SafeArrayDestroy(array);
      throw std::bad_alloc();
    }
    std::copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(data));
    SafeArrayUnaccessData(array);
  }
  return array;
}

HRESULT BytesFromVariant(const VARIANT& value, zuv::ByteArray& bytes) {
  const VARIANT* v = &value;
  while (V_VT(v) == (VT_BYREF | VT_VARIANT)) v = V_VARIANTREF(v);
  switch (V_VT(v)) {
    case VT_EMPTY:
    case VT_NULL: bytes.reset(); return S_OK;
    case VT_ARRAY | VT_UI1: return BytesFromSafeArray(V_ARRAY(v), bytes);
    case VT_BYREF | VT_ARRAY | VT_UI1: return BytesFromSafeArray(*V_ARRAYREF(v), bytes);
    case VT_ARRAY | VT_VARIANT: return BytesFromVariantArray(V_ARRAY(v), bytes);
    case VT_BYREF | VT_ARRAY | VT_VARIANT: return BytesFromVariantArray(*V_ARRAYREF(v), bytes);
    case VT_BSTR: bytes = platform::WideToAnsi(WideFromBstr(V_BSTR(v))); return S_OK;
    case VT_BYREF | VT_BSTR: bytes = platform::WideToAnsi(WideFromBstr(*V_BSTRREF(v))); return S_OK;
    default: return DISP_E_TYPEMISMATCH;
  }
}

HRESULT TextFromVariantBytes(const VARIANT& value, BSTR& text) {
  const VARIANT* v = &value;
  while (V_VT(v) == (VT_BYREF | VT_VARIANT)) v = V_VARIANTREF(v);
  // BytesFromVariant also takes strings, Empty and Null, so these are turned away first; arrays
  // held by reference carry the VT_ARRAY bit too.
  if (!(V_VT(v) & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
  zuv::ByteArray bytes;
  const HRESULT hr = BytesFromVariant(*v, bytes);
  if (FAILED(hr)) return hr;
  // A NULL array becomes an empty string; text is written only on success, and the caller then
  // owns the BSTR.
  text = BstrFromText(bytes ? platform::AnsiToWide(*bytes) : std::wstring());
  return S_OK;
}

}  // namespace zuv::com
