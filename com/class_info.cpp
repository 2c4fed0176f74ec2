// What the object tells about itself: its class type info and event interface
// (IProvideClassInfo2), error objects (ISupportErrorInfo), its connection point.
#include "com/control_object.h"
#include "com/server_module.h"
#include "com/snapshot_enumerator.h"

namespace zuv::com {

HRESULT ControlObject::GetClassInfo(ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  ComPtr<ITypeInfo> classInfo;
  const HRESULT hr = LoadServerTypeInfo(CLSID_ZUVStringCompress, classInfo);
  if (FAILED(hr)) return hr;
  *info = classInfo.Detach();
  return S_OK;
}

HRESULT ControlObject::GetGUID(DWORD kind, GUID* guid) {
  if (!guid) return E_POINTER;
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
    *guid = GUID_NULL;
    return E_INVALIDARG;
  }
  *guid = DIID___ZUVStringCompress;
  return S_OK;
}

HRESULT ControlObject::InterfaceSupportsErrorInfo(REFIID riid) {
  return IsEqualIID(riid, IID__ZUVStringCompress) || IsEqualIID(riid, IID_IDispatch) ? S_OK : S_FALSE;
}

HRESULT ControlObject::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (!points) return E_POINTER;
  *points = ConnectionPointEnumerator::Create({&events_});
  return *points ? S_OK : E_OUTOFMEMORY;
}

HRESULT ControlObject::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  if (!IsEqualIID(riid, DIID___ZUVStringCompress)) return CONNECT_E_NOCONNECTION;
  events_.AddRef();
  *point = &events_;
  return S_OK;
}

}  // namespace zuv::com
