#include "platform/message_box.h"

#include <windows.h>

#include <cstdio>

#include "platform/common/message_line.h"

namespace platform {

// OK button only, no icon, no owner window. A box that cannot be shown (no desktop to
// show it on) answers 0 or less; its text then goes to standard error.
void ShowMessageBox(const std::string& caption, const std::string& text) {
  if (MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK) > 0) return;
  const std::string line = MessageLine(caption, text);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace platform
