// What the COM client tests share: an apartment per test, holders that free BSTRs,
// SAFEARRAYs and VARIANTs, byte and text helpers, and an event sink that records the
// ErrorCode events it receives.
#pragma once

#include <windows.h>

#include <ocidl.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ZUVStringCompress_h.h"

namespace zuv::com_test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr wchar_t kProgId[] = L"ZUVStringCompress130.ZUVStringCompress";
inline constexpr wchar_t kServerFileName[] = L"ZUVStringCompress.ocx";

template <typename Interface>
class Ptr {
 public:
  Ptr() = default;
  Ptr(const Ptr&) = delete;
  Ptr& operator=(const Ptr&) = delete;
  ~Ptr() { Reset(); }
  void Reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  Interface** Out() {
    Reset();
    return &p_;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }
  Interface* operator->() const { return p_; }
  Interface* Get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  Interface* p_ = nullptr;
};

class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const std::wstring& text) : value_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(value_); }
  BSTR Get() const { return value_; }
  BSTR* Address() { return &value_; }
  std::wstring Text() const { return value_ ? std::wstring(value_, SysStringLen(value_)) : std::wstring(); }

 private:
  BSTR value_ = nullptr;
};

// A byte array (VT_UI1, one dimension) owned by the holder; NULL is an unallocated array.
class ByteSafeArray {
 public:
  ByteSafeArray() = default;
  explicit ByteSafeArray(const Bytes& bytes, LONG lowerBound = 0);
  ByteSafeArray(const ByteSafeArray&) = delete;
  ByteSafeArray& operator=(const ByteSafeArray&) = delete;
  ~ByteSafeArray() {
    if (array_) SafeArrayDestroy(array_);
  }
  SAFEARRAY** Address() { return &array_; }
  SAFEARRAY* Get() const { return array_; }
  // Its bytes; no value for a NULL array.
  std::optional<Bytes> Content() const;
  LONG LowerBound() const;

 private:
  SAFEARRAY* array_ = nullptr;
};

class Variant {
 public:
  Variant() { VariantInit(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  ~Variant() { VariantClear(&value_); }
  VARIANT* Address() { return &value_; }
  VARIANT& Ref() { return value_; }

 private:
  VARIANT value_;
};

std::optional<Bytes> BytesOf(SAFEARRAY* array);
Bytes AsciiBytes(const std::string& text);
// Text and bytes through the ANSI code page (one byte per character).
Bytes CodePageBytes(const std::wstring& text);
std::wstring CodePageText(const Bytes& bytes);

// Records ErrorCode (DISPID 1) events; optionally writes into the by-reference arguments.
class RecordingSink final : public IDispatch {
 public:
  struct Event {
    LONG number;
    std::wstring description;
  };

  explicit RecordingSink(bool overwriteArguments = false) : overwrite_(overwriteArguments) {}
  std::vector<Event> events;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                                   UINT*) override;
  ULONG References() const { return references_; }

 private:
  bool overwrite_;
  std::atomic<ULONG> references_{1};  // the test's own, on the stack
};

// A sink connected to the control's event interface; disconnected when this goes (so it
// must be declared after the sink).
class Connection {
 public:
  Connection(_ZUVStringCompress& control, RecordingSink& sink);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

 private:
  Ptr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

// One apartment per test, and the control created by its ProgID.
class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  Ptr<_ZUVStringCompress> control;

 private:
  bool initialized_ = false;
};

// Calls a method through IDispatch::Invoke with arguments in declaration order.
HRESULT InvokeByName(IDispatch& object, const wchar_t* name, std::vector<VARIANTARG> arguments, VARIANT* result,
                     EXCEPINFO* exception = nullptr);

}  // namespace zuv::com_test
