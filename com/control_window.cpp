#include "com/control_window.h"

#include "com/com_names.h"
#include "com/server_module.h"

namespace zuv::com {
namespace {

constexpr wchar_t kWindowClass[] = L"ZUVStringCompressControlWindow";

LRESULT CALLBACK ControlWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    DrawControlIcon(dc, client);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Registered once per process; the class stays until the process ends.
bool RegisterWindowClass() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  if (GetClassInfoExW(ServerModule(), kWindowClass, &windowClass)) return true;
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = ControlWindowProcedure;
  windowClass.hInstance = ServerModule();
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.lpszClassName = kWindowClass;
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

HICON ControlIcon() {
  return static_cast<HICON>(LoadImageW(ServerModule(), MAKEINTRESOURCEW(kIconId), IMAGE_ICON, 32, 32, LR_SHARED));
}

SIZE ControlPixelSize() {
  constexpr int kTwipsPerInch = 1440;
  HDC screen = GetDC(nullptr);
  const int dpiX = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  const int dpiY = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return SIZE{MulDiv(kTwipsPerSide, dpiX, kTwipsPerInch), MulDiv(kTwipsPerSide, dpiY, kTwipsPerInch)};
}

void DrawControlIcon(HDC dc, const RECT& bounds) {
  HICON icon = ControlIcon();
  if (!icon) return;
  DrawIconEx(dc, bounds.left, bounds.top, icon, bounds.right - bounds.left, bounds.bottom - bounds.top, 0, nullptr,
             DI_NORMAL);
}

bool ControlWindow::Create(HWND parent, const RECT& position) {
  if (window_) return true;
  if (!RegisterWindowClass()) return false;
  window_ = CreateWindowExW(0, kWindowClass, kClassName, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, position.left,
                            position.top, position.right - position.left, position.bottom - position.top, parent,
                            nullptr, ServerModule(), nullptr);
  return window_ != nullptr;
}

void ControlWindow::Move(const RECT& position) {
  if (window_) {
    MoveWindow(window_, position.left, position.top, position.right - position.left, position.bottom - position.top,
               TRUE);
  }
}

void ControlWindow::Destroy() {
  if (window_) DestroyWindow(window_);
  window_ = nullptr;
}

}  // namespace zuv::com
