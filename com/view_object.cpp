// IViewObject2: the control draws its icon, at its fixed extent.
#include "com/com_names.h"
#include "com/control_object.h"

namespace zuv::com {

HRESULT ControlObject::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC drawDevice, LPCRECTL bounds, LPCRECTL,
                            BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) {
  // Content is the one aspect drawn, and GetExtent refuses the others with the same code.
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!drawDevice || !bounds) return E_INVALIDARG;
  // The bounds arrive as a RECTL and are copied field by field into the RECT that the icon drawing
  // takes.
  DrawControlIcon(drawDevice, RECT{bounds->left, bounds->top, bounds->right, bounds->bottom});
  return S_OK;
}

HRESULT ControlObject::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colors) {
  if (!colors) return E_POINTER;
  *colors = nullptr;
  // S_FALSE with a null palette tells the container that there is no colour set to give.
  return S_FALSE;
}

HRESULT ControlObject::Freeze(DWORD, LONG, void*, DWORD* freeze) {
  // The out value is cleared although the call fails, so the caller is not left with a stray
  // freeze key.
  if (freeze) *freeze = 0;
  return E_NOTIMPL;
}

HRESULT ControlObject::Unfreeze(DWORD) { return E_NOTIMPL; }

HRESULT ControlObject::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) {
  // There is one slot for a view sink: a later call replaces the sink, aspects and flags together.
  viewAspects_ = aspects;
  viewFlags_ = flags;
  viewSink_ = ComPtr<IAdviseSink>::Share(sink);
  return S_OK;
}

HRESULT ControlObject::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
  // Each out pointer is optional, so a caller can ask for just one of the three values.
  if (aspects) *aspects = viewAspects_;
  if (flags) *flags = viewFlags_;
  if (sink) *sink = viewSink_.CopyOut();
  return S_OK;
}

HRESULT ControlObject::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_POINTER;
  *size = SIZEL{kHimetricPerSide, kHimetricPerSide};
  return S_OK;
}

}  // namespace zuv::com
