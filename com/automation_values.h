// Conversions between the automation types of the COM interface and the control's own:
// byte arrays (SAFEARRAY of VT_UI1, lower bound 0; a NULL array is an unallocated one)
// and strings (BSTR and the control's text type).
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zuv/ZUVStringCompress.h"

namespace zuv::com {

// The control's text (UTF-16, as a BSTR holds it); a NULL BSTR is the empty string.
std::wstring WideFromBstr(BSTR value);
// Text as UTF-16; narrow text (ControlName, event messages, error descriptions) is UTF-8.
std::wstring WideFromText(const std::wstring& text);
std::wstring WideFromText(const std::string& utf8);
// Throws std::bad_alloc when no string can be made.
BSTR BstrFromText(const std::wstring& text);
BSTR BstrFromText(const std::string& utf8);

// The bytes of a one-dimensional byte array (any lower bound) where they lie, without a
// copy: the array stays locked while the view is open, so it can be neither freed nor
// resized meanwhile. NULL and an empty array give no bytes.
class SafeArrayBytes {
 public:
  SafeArrayBytes() = default;
  SafeArrayBytes(const SafeArrayBytes&) = delete;
  SafeArrayBytes& operator=(const SafeArrayBytes&) = delete;
  ~SafeArrayBytes() { Close(); }
  // Fails with DISP_E_TYPEMISMATCH for arrays of another element size or rank.
  HRESULT Open(const SAFEARRAY* array);
  void Close();
  std::span<const std::uint8_t> Bytes() const { return bytes_; }

 private:
  SAFEARRAY* locked_ = nullptr;
  std::span<const std::uint8_t> bytes_;
};

// Reads a one-dimensional byte array (any lower bound); NULL gives no value. Fails as
// SafeArrayBytes::Open does.
HRESULT BytesFromSafeArray(const SAFEARRAY* array, zuv::ByteArray& bytes);
// Whether array holds exactly bytes: false for NULL and for an array that cannot be read.
bool SafeArrayHolds(const SAFEARRAY* array, std::span<const std::uint8_t> bytes);
// A new VT_UI1 vector with lower bound 0 (NULL for no value). Throws std::bad_alloc.
SAFEARRAY* SafeArrayFromBytes(const zuv::ByteArray& bytes);
SAFEARRAY* SafeArrayFromBytes(std::span<const std::uint8_t> bytes);

// What a script may hand in for a byte array: a byte array, an array of VARIANTs each
// convertible to a byte, a string (its ANSI code-page bytes), or Empty/Null (no array).
HRESULT BytesFromVariant(const VARIANT& value, zuv::ByteArray& bytes);

// A script's byte array given where a string is expected: its bytes widened through the
// ANSI code page, one character per byte. Fails for values that are not arrays.
HRESULT TextFromVariantBytes(const VARIANT& value, BSTR& text);

}  // namespace zuv::com
