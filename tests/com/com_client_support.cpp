/*
 * Backs the COM tests with conversions between C++ containers and Automation types, a fixture that
 * creates the control, and an event sink with its connection. The fixture opens the apartment,
 * then creates the control, and tears them down in reverse. A connection advises the sink on the
 * control, whose events then reach Invoke and are appended to a list the test reads. Calls by name
 * go the other way, through GetIDsOfNames and Invoke on the control's IDispatch.
 */
#include "tests/com/com_client_support.h"

#include <algorithm>

namespace zuv::com_test {

// Empty input still creates an array, with zero elements, so Content() gives an empty vector
// rather than no value. Three bytes with lowerBound 5 get indexes 5 to 7.
ByteSafeArray::ByteSafeArray(const Bytes& bytes, LONG lowerBound) {
  SAFEARRAYBOUND bound{static_cast<ULONG>(bytes.size()), lowerBound};
  array_ = SafeArrayCreate(VT_UI1, 1, &bound);
  void* data = nullptr;
  if (array_ && SUCCEEDED(SafeArrayAccessData(array_, &data))) {
    std::copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(data));
    SafeArrayUnaccessData(array_);
  }
}

std::optional<Bytes> ByteSafeArray::Content() const { return BytesOf(array_); }

// Answers -1 when there is no array.
LONG ByteSafeArray::LowerBound() const {
  LONG lower = -1;
  if (array_) SafeArrayGetLBound(array_, 1, &lower);
  return lower;
}

std::optional<Bytes> BytesOf(SAFEARRAY* array) {
  if (!array) return std::nullopt;
  LONG lower = 0;
  LONG upper = -1;
  SafeArrayGetLBound(array, 1, &lower);
  SafeArrayGetUBound(array, 1, &upper);
  Bytes bytes;
  void* data = nullptr;
  // A zero-element array has its upper bound one below its lower, so it skips the copy and yields
  // an empty vector. Bounds 1 and 3 give 3 - 1 + 1 = 3 bytes.
  if (upper >= lower && SUCCEEDED(SafeArrayAccessData(array, &data))) {
    const auto* begin = static_cast<const std::uint8_t*>(data);
    bytes.assign(begin, begin + (upper - lower + 1));
    SafeArrayUnaccessData(array);
  }
  return bytes;
}

Bytes AsciiBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes CodePageBytes(const std::wstring& text) {
  // The conversion reports a zero length as an error, so empty text returns early.
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  // The first call only measures. Passing the explicit length keeps embedded nulls and adds no
  // terminator.
  const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  Bytes bytes(static_cast<std::size_t>(n));
  WideCharToMultiByte(CP_ACP, 0, text.data(), length, reinterpret_cast<char*>(bytes.data()), n, nullptr, nullptr);
  return bytes;
}

std::wstring CodePageText(const Bytes& bytes) {
  if (bytes.empty()) return {};
  const auto* narrow = reinterpret_cast<const char*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  std::wstring text(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, narrow, length, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_ACP, 0, narrow, length, text.data(), static_cast<int>(text.size()));
  return text;
}

HRESULT RecordingSink::QueryInterface(REFIID riid, void** object) {
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, DIID___ZUVStringCompress)) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT RecordingSink::GetTypeInfoCount(UINT* count) {
  *count = 0;
  return S_OK;
}

HRESULT RecordingSink::Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*, UINT*) {
  if (dispid != 1) return DISP_E_MEMBERNOTFOUND;
  // Arguments arrive last first: ErrorDescription, then ErrorNumber.
  if (parameters->cArgs != 2 || V_VT(&parameters->rgvarg[1]) != (VT_BYREF | VT_I4) ||
      V_VT(&parameters->rgvarg[0]) != (VT_BYREF | VT_BSTR)) {
    ADD_FAILURE() << "ErrorCode arrived with other arguments";
    return DISP_E_TYPEMISMATCH;
  }
  LONG* number = V_I4REF(&parameters->rgvarg[1]);
  BSTR* description = V_BSTRREF(&parameters->rgvarg[0]);
  // Copied before any overwrite below, so the event holds what the control sent; a null BSTR is
  // recorded as empty text.
  events.push_back({*number, *description ? std::wstring(*description, SysStringLen(*description)) : L""});
  if (overwrite_) {
    *number = 4242;
    // A by-reference BSTR belongs to the caller, so the old string is freed before its replacement
    // is stored.
    SysFreeString(*description);
    *description = SysAllocString(L"changed by the handler");
  }
  return S_OK;
}

void ControlTest::SetUp() {
  // S_FALSE: the thread already has its apartment (ATL initialises OLE and keeps it).
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  // Set before the remaining assertions, so TearDown balances CoInitializeEx even if one of them
  // fails; S_FALSE needs balancing too.
  initialized_ = true;
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(kProgId, &clsid), S_OK) << "the control is not registered";
  ASSERT_TRUE(IsEqualCLSID(clsid, CLSID_ZUVStringCompress));
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID__ZUVStringCompress, control.OutVoid()), S_OK);
}

void ControlTest::TearDown() {
  // The control must be released while the apartment still exists; the member's own destructor
  // would run only after CoUninitialize.
  control.Reset();
  if (initialized_) CoUninitialize();
}

Connection::Connection(_ZUVStringCompress& control, RecordingSink& sink) {
  Ptr<IConnectionPointContainer> container;
  EXPECT_EQ(control.QueryInterface(IID_IConnectionPointContainer, container.OutVoid()), S_OK);
  if (!container) return;
  EXPECT_EQ(container->FindConnectionPoint(DIID___ZUVStringCompress, point_.Out()), S_OK);
  if (point_) {
    EXPECT_EQ(point_->Advise(&sink, &cookie_), S_OK);
  }
}

Connection::~Connection() {
  if (point_) {
    EXPECT_EQ(point_->Unadvise(cookie_), S_OK);
  }
}

HRESULT InvokeByName(IDispatch& object, const wchar_t* name, std::vector<VARIANTARG> arguments, VARIANT* result,
                     EXCEPINFO* exception) {
  DISPID dispid = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object.GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid);
  if (FAILED(hr)) return hr;
  // DISPPARAMS holds arguments last first: {a, b} becomes rgvarg[0] = b, rgvarg[1] = a. The vector
  // is a shallow copy and nothing here clears it, so the caller still owns any strings or arrays
  // inside.
  std::reverse(arguments.begin(), arguments.end());
  DISPPARAMS parameters{arguments.data(), nullptr, static_cast<UINT>(arguments.size()), 0};
  UINT argumentError = 0;
  return object.Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, result, exception,
                       &argumentError);
}

}  // namespace zuv::com_test
