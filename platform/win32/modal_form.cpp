// The form on Windows: a dialog built at run time from the form's description
// (form_dialog.h) and shown modally. On load every control is placed in exact pixels from
// the form's twips and gets its text and font; the caption is the form's. Links open with
// ShellExecuteA; a button, Esc and the close box end it.
#include "platform/modal_form.h"

#include <windows.h>

#include <shellapi.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/common/message_line.h"
#include "platform/win32/form_dialog.h"

namespace platform {
namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kPointsPerInch = 72;
constexpr int kIconId = 1;         // the image's own icon, where it has one
constexpr char kModuleMarker = 0;  // its address tells which image this code is in

int Pixels(int twips) { return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel)); }

struct FontDeleter {
  void operator()(HFONT font) const { DeleteObject(font); }
};
using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// What the dialog works with while it is shown. The fonts outlive the controls that use
// them: the controls are gone when DialogBoxIndirectParamA returns.
struct DialogState {
  const FormDescription& form;
  std::vector<Font> fonts;
};

class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

DialogState* StateOf(HWND dialog) { return reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

const FormItem* ItemOfControl(const DialogState& state, int id) {
  for (std::size_t index = 0; index < state.form.items.size(); ++index) {
    if (FormControlId(state.form, index) == id) return &state.form.items[index];
  }
  return nullptr;
}

void OpenInProgram(HWND owner, const std::string& target, const std::string& folder) {
  ShellExecuteA(owner, "open", target.c_str(), "", folder.c_str(), SW_SHOWNORMAL);
}

// The item's font, its point size turned into pixels of the screen the dialog is on.
Font CreateItemFont(HWND dialog, const FormItem& item) {
  const WindowDc dc(dialog);
  const int dotsPerInch = dc.Get() ? GetDeviceCaps(dc.Get(), LOGPIXELSY) : 96;
  const int height = -static_cast<int>(std::lround(item.fontPoints * dotsPerInch / kPointsPerInch));
  return Font(CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, item.underline ? TRUE : FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                          item.fontName.c_str()));
}

void LoadItem(HWND dialog, DialogState& state, std::size_t index) {
  const FormItem& item = state.form.items[index];
  HWND control = GetDlgItem(dialog, FormControlId(state.form, index));
  if (!control) return;
  MoveWindow(control, Pixels(item.left), Pixels(item.top), Pixels(item.width), Pixels(item.height), FALSE);
  SetWindowTextA(control, item.text.c_str());
  if (item.fontName.empty() || item.fontPoints <= 0) return;
  Font font = CreateItemFont(dialog, item);
  if (!font) return;
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
  state.fonts.push_back(std::move(font));
}

// The window that gives the dialog the client area width x height, centred on the work area.
void PlaceDialog(HWND dialog, int width, int height) {
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(dialog, GWL_EXSTYLE)));
  int outerWidth = frame.right - frame.left;
  int outerHeight = frame.bottom - frame.top;
  SetWindowPos(dialog, nullptr, 0, 0, outerWidth, outerHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame the window really got decides, should it differ from the computed one.
  RECT client{};
  GetClientRect(dialog, &client);
  outerWidth += width - client.right;
  outerHeight += height - client.bottom;
  RECT work{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
    work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  const int left = work.left + (work.right - work.left - outerWidth) / 2;
  const int top = work.top + (work.bottom - work.top - outerHeight) / 2;
  SetWindowPos(dialog, nullptr, left, top, outerWidth, outerHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetOwnIcon(HWND dialog) {
  HMODULE module = reinterpret_cast<HMODULE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
  HICON icon = LoadIconA(module, MAKEINTRESOURCEA(kIconId));  // shared: not destroyed
  if (!icon) return;
  SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

void LoadForm(HWND dialog, DialogState& state) {
  SetWindowTextA(dialog, state.form.caption.c_str());
  SetOwnIcon(dialog);
  for (std::size_t index = 0; index < state.form.items.size(); ++index) LoadItem(dialog, state, index);
  PlaceDialog(dialog, Pixels(state.form.clientWidth), Pixels(state.form.clientHeight));
  if (HWND defaultButton = GetDlgItem(dialog, IDOK)) SetFocus(defaultButton);
}

// The heading's text colour; the other statics keep the dialog's.
INT_PTR ColourStatic(const DialogState& state, HDC dc, HWND control) {
  const FormItem* item = ItemOfControl(state, GetDlgCtrlID(control));
  if (!item || item->colour != FormColour::DesktopBackground) return FALSE;
  SetTextColor(dc, GetSysColor(COLOR_BACKGROUND));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}

const FormItem* LinkOfControl(const DialogState& state, HWND control) {
  const FormItem* item = ItemOfControl(state, GetDlgCtrlID(control));
  return item && item->kind == FormItemKind::Link ? item : nullptr;
}

INT_PTR HandCursorOverLink(HWND dialog, const DialogState& state, HWND control) {
  if (!LinkOfControl(state, control)) return FALSE;
  SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32649)));  // IDC_HAND
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
  return TRUE;
}

// A button (Enter presses the first, IDOK), Esc and the close box (IDCANCEL) end the
// dialog; a click on a link opens its target and leaves the dialog open.
INT_PTR Command(HWND dialog, const DialogState& state, int id, HWND control) {
  const FormItem* item = ItemOfControl(state, id);
  if (id == IDCANCEL || (item && item->kind == FormItemKind::Button)) {
    EndDialog(dialog, id);
    return TRUE;
  }
  const FormItem* link = control ? LinkOfControl(state, control) : nullptr;
  if (!link) return FALSE;
  OpenInProgram(dialog, link->target, state.form.workingFolder);
  return TRUE;
}

INT_PTR CALLBACK FormProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    LoadForm(dialog, *reinterpret_cast<DialogState*>(lParam));
    return FALSE;  // the focus is set where there is a default button
  }
  const DialogState* state = StateOf(dialog);
  if (!state) return FALSE;
  switch (message) {
    case WM_CTLCOLORSTATIC: return ColourStatic(*state, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_SETCURSOR: return HandCursorOverLink(dialog, *state, reinterpret_cast<HWND>(wParam));
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;  // STN_CLICKED for the links
      return Command(dialog, *state, LOWORD(wParam), reinterpret_cast<HWND>(lParam));
    default: return FALSE;
  }
}

// The module this code is linked into: the dialog's instance, whose icon it shows.
HINSTANCE ModuleOfThisCode() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     &kModuleMarker, &module);
  return module;
}

// Where no dialog can be shown: the texts as one line on standard error, as message boxes do.
void WriteToStandardError(const FormDescription& form) {
  std::string text;
  for (const FormItem& item : form.items) {
    if (item.kind == FormItemKind::Button) continue;
    text += item.text;
    if (text.empty() || text.back() != '\n') text += "\r\n";
  }
  const std::string line = MessageLine(form.caption, text);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void ShowModalForm(const FormDescription& form) {
  DialogState state{form, {}};
  const std::vector<WORD> dialogTemplate = FormDialogTemplate(form);
  const INT_PTR result =
      DialogBoxIndirectParamA(ModuleOfThisCode(), reinterpret_cast<LPCDLGTEMPLATEA>(dialogTemplate.data()), nullptr,
                              FormProcedure, reinterpret_cast<LPARAM>(&state));
  if (result == -1) WriteToStandardError(form);
}

void OpenWithSystemProgram(const std::string& target, const std::string& folder) {
  OpenInProgram(nullptr, target, folder);
}

}  // namespace platform
