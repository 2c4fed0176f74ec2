// What tests need to work the About dialog (the template Form1) from a second thread:
// find it among this process's dialogs by caption, read its controls, press Exit.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>

#include "form1_ids.h"
#include "wait_for.h"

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
        for (HWND box = FindWindowExA(nullptr, nullptr, "#32770", caption.c_str()); box && !found;
             box = FindWindowExA(nullptr, box, "#32770", caption.c_str())) {
          DWORD process = 0;
          GetWindowThreadProcessId(box, &process);
          if (box != skip && process == GetCurrentProcessId() && IsWindowVisible(box)) found = box;
        }
        return found != nullptr;
      },
      timeout);
  return found;
}

// Clicks Exit as a user would; the dialog's thread handles the click.
inline void PressExit(HWND dialog) { PostMessageA(GetDlgItem(dialog, ZUV_FORM1_COMMAND1), BM_CLICK, 0, 0); }

}  // namespace zuv::win32_test
