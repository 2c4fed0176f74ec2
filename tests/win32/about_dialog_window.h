// What tests need to work the About dialog from a second thread: find it among this
// process's dialogs by caption, read its controls, press Exit.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>

#include "tests/support/wait_for.h"

namespace zuv::win32_test {

// Reading a window's text is a message to the dialog's thread, which sits in the modal
// loop and answers at once; no read may wait for long.
inline std::string WindowTextOf(HWND window) {
  constexpr UINT kTimeoutMilliseconds = 1000;
  DWORD_PTR length = 0;
  if (!window ||
      !SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kTimeoutMilliseconds, &length)) {
    return {};
  }
  std::string text(length + 1, '\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                           kTimeoutMilliseconds, &copied)) {
    return {};
  }
  text.resize(copied);
  return text;
}

// The visible dialog of this process captioned caption, other than skip; null when none
// appears within timeout.
inline HWND WaitForAboutDialog(const std::string& caption, std::chrono::milliseconds timeout, HWND skip = nullptr) {
  HWND found = nullptr;
  zuv::testing::WaitFor(
      [&] {
        for (HWND box = FindWindowExA(nullptr, nullptr, "#32770", caption.c_str()); box;
             box = FindWindowExA(nullptr, box, "#32770", caption.c_str())) {
          DWORD process = 0;
          GetWindowThreadProcessId(box, &process);
          if (box != skip && process == GetCurrentProcessId() && IsWindowVisible(box)) {
            found = box;
            return true;
          }
        }
        return false;
      },
      timeout);
  return found;
}

// The dialog's text box (its first edit control); null when it has none.
inline HWND TextBoxOf(HWND dialog) { return FindWindowExA(dialog, nullptr, "Edit", nullptr); }

// Clicks Exit as a user would; the dialog's thread handles the click. Exit is the form's
// first button, which the dialog numbers IDOK.
inline void PressExit(HWND dialog) { PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0); }

}  // namespace zuv::win32_test
