// The control's own child window while it is active in place: it shows the control's icon.
#pragma once

#include <windows.h>

namespace zuv::com {

// The control's 32 x 32 icon (shared: never destroyed).
HICON ControlIcon();
// The control's fixed size (560 x 560 twips) in pixels of the screen.
SIZE ControlPixelSize();
// Draws the icon stretched to the rectangle.
void DrawControlIcon(HDC dc, const RECT& bounds);

class ControlWindow {
 public:
  ControlWindow() = default;
  ControlWindow(const ControlWindow&) = delete;
  ControlWindow& operator=(const ControlWindow&) = delete;
  ~ControlWindow() { Destroy(); }

  // A visible child of parent at position; false when it cannot be made.
  bool Create(HWND parent, const RECT& position);
  void Move(const RECT& position);
  void Destroy();
  HWND Handle() const { return window_; }

 private:
  HWND window_ = nullptr;
};

}  // namespace zuv::com
