// IPersistStreamInit and IPersistPropertyBag: the control has no properties, so there is
// nothing to load or save; containers still need the interfaces to create it.
#include "com/control_object.h"

namespace zuv::com {

HRESULT ControlObject::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_ZUVStringCompress;
  return S_OK;
}

HRESULT ControlObject::IsDirty() { return S_FALSE; }

HRESULT ControlObject::Load(LPSTREAM) { return S_OK; }

HRESULT ControlObject::Save(LPSTREAM, BOOL) { return S_OK; }

HRESULT ControlObject::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  size->QuadPart = 0;
  return S_OK;
}

HRESULT ControlObject::InitNew() { return S_OK; }

HRESULT ControlObject::Load(IPropertyBag*, IErrorLog*) { return S_OK; }

HRESULT ControlObject::Save(IPropertyBag*, BOOL, BOOL) { return S_OK; }

}  // namespace zuv::com
