#include "com/event_connection_point.h"

#include "ZUVStringCompress_h.h"
#include "com/snapshot_enumerator.h"

namespace zuv::com {
namespace {

constexpr DISPID kErrorCodeDispid = 1;

// ErrorCode(ErrorNumber: long by reference, ErrorDescription: BSTR by reference), with
// the arguments in the reverse order that IDispatch::Invoke expects.
void InvokeErrorCode(IDispatch& sink, std::int32_t number, const std::wstring& description) {
  LONG ErrorNumber = number;
  UniqueBstr ErrorDescription(SysAllocStringLen(description.data(), static_cast<UINT>(description.size())));
  VARIANTARG arguments[2];
  VariantInit(&arguments[0]);
  VariantInit(&arguments[1]);
  V_VT(&arguments[0]) = VT_BYREF | VT_BSTR;
  V_BSTRREF(&arguments[0]) = ErrorDescription.Address();
  V_VT(&arguments[1]) = VT_BYREF | VT_I4;
  V_I4REF(&arguments[1]) = &ErrorNumber;
  DISPPARAMS parameters{arguments, nullptr, 2, 0};
  // The control goes on whatever the handler answers.
  sink.Invoke(kErrorCodeDispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr);
}

}  // namespace

void EventConnectionPoint::FireErrorCode(std::int32_t number, const std::wstring& description) {
  // A copy: a handler may advise or unadvise while it runs.
  const auto sinks = sinks_;
  // The copied smart pointers hold references, so a sink unadvised by an earlier handler stays
  // alive and still gets this event. One advised during the loop waits for the next event.
  for (const auto& sink : sinks) InvokeErrorCode(*sink.second.Get(), number, description);
}

HRESULT EventConnectionPoint::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IConnectionPoint)) {
    *object = static_cast<IConnectionPoint*>(this);
    // The reference is counted on the container, which therefore lives as long as a client holds
    // this connection point.
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT EventConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = DIID___ZUVStringCompress;
  return S_OK;
}

HRESULT EventConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  container_.AddRef();
  *container = &container_;
  return S_OK;
}

HRESULT EventConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  ComPtr<IDispatch> events;
  // The plain IDispatch query runs only when the sink does not answer to the event interface
  // itself. Advise is refused when both fail.
  if (FAILED(sink->QueryInterface(DIID___ZUVStringCompress, events.ReceiveVoid())) &&
      FAILED(sink->QueryInterface(IID_IDispatch, events.ReceiveVoid()))) {
    return CONNECT_E_CANNOTCONNECT;
  }
  *cookie = nextCookie_++;
  // Cookies count up from 1 and are not reused after Unadvise: if 1 and 2 were given and 1 is
  // removed, the next is 3. A sink advised twice gets two entries and hears each event twice.
  sinks_.emplace_back(*cookie, std::move(events));
  return S_OK;
}

HRESULT EventConnectionPoint::Unadvise(DWORD cookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
    if (it->first == cookie) {
      // Erasing invalidates the iterator, so the loop must end here.
      sinks_.erase(it);
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

HRESULT EventConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (!connections) return E_POINTER;
  std::vector<CONNECTDATA> list;
  for (const auto& [cookie, sink] : sinks_) list.push_back(CONNECTDATA{sink.Get(), cookie});
  *connections = ConnectionEnumerator::Create(list);
  return *connections ? S_OK : E_OUTOFMEMORY;
}

}  // namespace zuv::com
