// IOleObject: the client site, in-place activation by DoVerb, the fixed extent and the
// miscellaneous status a form asks for.
#include "com/com_names.h"
#include "com/control_object.h"

namespace zuv::com {

HRESULT ControlObject::SetClientSite(IOleClientSite* site) {
  // Assigning replaces the site held before; a null site leaves none, and DoVerb then depends on
  // the site its caller passes.
  clientSite_ = ComPtr<IOleClientSite>::Share(site);
  return S_OK;
}

HRESULT ControlObject::GetClientSite(IOleClientSite** site) {
  if (!site) return E_POINTER;
  *site = clientSite_.CopyOut();
  return S_OK;
}

HRESULT ControlObject::SetHostNames(LPCOLESTR, LPCOLESTR) { return S_OK; }

HRESULT ControlObject::Close(DWORD) {
  // The window goes and the in-place site is told before the advise sinks hear of the close. The
  // save option is ignored, as there is nothing to save.
  DeactivateInPlace();
  if (oleAdvise_) oleAdvise_->SendOnClose();
  return S_OK;
}

HRESULT ControlObject::SetMoniker(DWORD, IMoniker*) { return E_NOTIMPL; }

HRESULT ControlObject::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  // The out pointer is cleared even though the call fails, so that a caller who releases it
  // regardless does no harm.
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}

HRESULT ControlObject::InitFromData(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }

HRESULT ControlObject::GetClipboardData(DWORD, IDataObject** data) {
  if (data) *data = nullptr;
  return E_NOTIMPL;
}

HRESULT ControlObject::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT position) {
  switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_UIACTIVATE: return ActivateInPlace(site ? site : clientSite_.Get(), parent, position);
    case OLEIVERB_HIDE:
      if (window_.Handle()) ShowWindow(window_.Handle(), SW_HIDE);
      return S_OK;
    default: return verb < 0 ? E_NOTIMPL : OLEOBJ_S_INVALIDVERB;
  }
}

// The verbs and the user type are those registered for the class.
HRESULT ControlObject::EnumVerbs(IEnumOLEVERB** verbs) {
  if (verbs) *verbs = nullptr;
  // This success code sends the caller to the registry, so a null enumerator is a valid answer
  // here.
  return OLE_S_USEREG;
}

HRESULT ControlObject::GetUserType(DWORD, LPOLESTR* userType) {
  if (userType) *userType = nullptr;
  return OLE_S_USEREG;
}

HRESULT ControlObject::Update() { return S_OK; }

HRESULT ControlObject::IsUpToDate() { return S_OK; }

HRESULT ControlObject::GetUserClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_ZUVStringCompress;
  return S_OK;
}

// The control keeps its square size whatever it is asked to take.
HRESULT ControlObject::SetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_POINTER;
  // Success without storing anything: GetExtent goes on reporting the fixed size, and a container
  // should read it back from there.
  return S_OK;
}

HRESULT ControlObject::GetExtent(DWORD aspect, SIZEL* size) {
  // The aspect is tested before the pointer, so a wrong aspect with a null size reports
  // DV_E_DVASPECT.
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_POINTER;
  *size = SIZEL{kHimetricPerSide, kHimetricPerSide};
  return S_OK;
}

HRESULT ControlObject::Advise(IAdviseSink* sink, DWORD* connection) {
  if (!connection) return E_POINTER;
  *connection = 0;
  // The holder is created by the first Advise and shared by later ones, so SendOnClose in Close
  // reaches every connection. If creation fails, *connection stays 0.
  if (!oleAdvise_) {
    const HRESULT hr = CreateOleAdviseHolder(oleAdvise_.Receive());
    if (FAILED(hr)) return hr;
  }
  return oleAdvise_->Advise(sink, connection);
}

HRESULT ControlObject::Unadvise(DWORD connection) {
  if (!oleAdvise_) return OLE_E_NOCONNECTION;
  return oleAdvise_->Unadvise(connection);
}

HRESULT ControlObject::EnumAdvise(IEnumSTATDATA** advise) {
  if (!advise) return E_POINTER;
  *advise = nullptr;
  // S_OK with a null enumerator means that there are no connections.
  if (!oleAdvise_) return S_OK;
  return oleAdvise_->EnumAdvise(advise);
}

// The aspect is ignored. Registration writes the same constant under MiscStatus\1, so a container
// sees the same flags before and after it creates the control.
HRESULT ControlObject::GetMiscStatus(DWORD, DWORD* status) {
  if (!status) return E_POINTER;
  *status = kMiscStatus;
  return S_OK;
}

HRESULT ControlObject::SetColorScheme(LOGPALETTE*) { return E_NOTIMPL; }

}  // namespace zuv::com
