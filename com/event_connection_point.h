// The connection point of the event interface __ZUVStringCompress: keeps the advised
// sinks and calls their ErrorCode (DISPID 1) synchronously.
#pragma once

#include <windows.h>

#include <ocidl.h>
#include <olectl.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "com/com_ptr.h"

namespace zuv::com {

class EventConnectionPoint final : public IConnectionPoint {
 public:
  // Lives inside its container and shares the container's reference count.
  explicit EventConnectionPoint(IConnectionPointContainer& container) : container_(container) {}
  EventConnectionPoint(const EventConnectionPoint&) = delete;
  EventConnectionPoint& operator=(const EventConnectionPoint&) = delete;
  virtual ~EventConnectionPoint() = default;

  // Each sink gets its own copies of the two arguments; what it writes into them is dropped.
  void FireErrorCode(std::int32_t number, const std::wstring& description);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return container_.AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return container_.Release(); }

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override;

 private:
  IConnectionPointContainer& container_;
  std::vector<std::pair<DWORD, ComPtr<IDispatch>>> sinks_;
  DWORD nextCookie_ = 1;
};

}  // namespace zuv::com
