// In-place activation: the control's child window inside the container's window
// (IOleInPlaceObject), and the control's answers to its container (IOleControl).
#include "com/control_object.h"

namespace zuv::com {
namespace {

// The control's rectangle: its fixed size at the position's top left corner.
RECT FixedRectangleAt(const RECT& position) {
  const SIZE size = ControlPixelSize();
  // Only the top left corner of position counts. For a corner at (10, 20) and a control size of 32
  // by 32, the result would be {10, 20, 42, 52}.
  return RECT{position.left, position.top, position.left + size.cx, position.top + size.cy};
}

// Where the in-place site puts the control, when DoVerb did not say.
HRESULT PositionFromSite(IOleInPlaceSite& site, RECT& position) {
  ComPtr<IOleInPlaceFrame> frame;
  ComPtr<IOleInPlaceUIWindow> document;
  RECT clip{};
  OLEINPLACEFRAMEINFO frameInfo{};
  // The structure's size has to be filled in before the site receives it.
  frameInfo.cb = sizeof(frameInfo);
  return site.GetWindowContext(frame.Receive(), document.Receive(), &position, &clip, &frameInfo);
}

}  // namespace

HRESULT ControlObject::ActivateInPlace(IOleClientSite* site, HWND parent, LPCRECT position) {
  // An already active control is only shown again; the site, parent and position passed in are
  // ignored.
  if (window_.Handle()) {
    ShowWindow(window_.Handle(), SW_SHOW);
    return S_OK;
  }
  if (!site) return E_UNEXPECTED;
  ComPtr<IOleInPlaceSite> inPlaceSite;
  if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, inPlaceSite.ReceiveVoid()))) return E_NOINTERFACE;
  // A site refuses with S_FALSE, which is a success code, so the test compares with S_OK instead
  // of using FAILED.
  if (inPlaceSite->CanInPlaceActivate() != S_OK) return E_FAIL;
  HRESULT hr = inPlaceSite->OnInPlaceActivate();
  if (FAILED(hr)) return hr;
  // Stored only once the site has accepted the activation, so DeactivateInPlace sends
  // OnInPlaceDeactivate only to a site that was told of an activation.
  inPlaceSite_ = inPlaceSite;
  HWND parentWindow = parent;
  if (!parentWindow && FAILED(inPlaceSite->GetWindow(&parentWindow))) parentWindow = nullptr;
  RECT where{};
  if (position) {
    where = *position;
  } else {
    // The result is not checked: if the site leaves the rectangle untouched, it stays zero and the
    // window goes to the parent's top left corner.
    PositionFromSite(*inPlaceSite.Get(), where);
  }
  if (!parentWindow || !window_.Create(parentWindow, FixedRectangleAt(where))) {
    // The site has already been told of the activation, so a missing parent or failed window
    // creation has to be followed by the matching OnInPlaceDeactivate.
    DeactivateInPlace();
    return E_FAIL;
  }
  return S_OK;
}

void ControlObject::DeactivateInPlace() {
  window_.Destroy();
  // The site is empty when the control is not active, for example when Close is called on a
  // control that was never shown; then nobody is notified.
  if (inPlaceSite_) inPlaceSite_->OnInPlaceDeactivate();
  inPlaceSite_.Reset();
}

HRESULT ControlObject::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = window_.Handle();
  // An inactive control has no window: the caller gets a null handle together with E_FAIL.
  return *window ? S_OK : E_FAIL;
}

HRESULT ControlObject::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

HRESULT ControlObject::InPlaceDeactivate() {
  DeactivateInPlace();
  return S_OK;
}

HRESULT ControlObject::UIDeactivate() { return S_OK; }

HRESULT ControlObject::SetObjectRects(LPCRECT position, LPCRECT) {
  if (!position) return E_POINTER;
  // Only the position is taken over. The requested size and the clipping rectangle are ignored.
  window_.Move(FixedRectangleAt(*position));
  return S_OK;
}

HRESULT ControlObject::ReactivateAndUndo() { return E_NOTIMPL; }

HRESULT ControlObject::GetControlInfo(CONTROLINFO* info) {
  if (!info) return E_POINTER;
  // A null table with a count of zero tells the container that there are no keyboard mnemonics to
  // forward to OnMnemonic.
  info->hAccel = nullptr;
  info->cAccel = 0;
  info->dwFlags = 0;
  return S_OK;
}

HRESULT ControlObject::OnMnemonic(MSG*) { return E_NOTIMPL; }

HRESULT ControlObject::OnAmbientPropertyChange(DISPID) { return S_OK; }

HRESULT ControlObject::FreezeEvents(BOOL) { return S_OK; }

}  // namespace zuv::com
