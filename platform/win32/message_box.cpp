#include "platform/message_box.h"

#include <windows.h>

#include <cstdio>

namespace platform {
namespace {

// The text on one line: each line break (CR LF, CR or LF) becomes one blank.
std::string OnOneLine(const std::string& text) {
  std::string line;
  line.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
  }
  return line;
}

}  // namespace

// OK button only, no icon, no owner window. A box that cannot be shown (no desktop to
// show it on) answers 0 or less; its text then goes to standard error.
void ShowMessageBox(const std::string& caption, const std::string& text) {
  if (MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK) > 0) return;
  const std::string line = caption + ": " + OnOneLine(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace platform
