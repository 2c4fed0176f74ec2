#include "platform/message_box.h"

#include "gui/gui_loader.h"
#include "gui/standard_error.h"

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

void ShowMessageBox(const std::string& caption, const std::string& text) {
  const bool shown = gui::WithDisplay(
      [&](const gui::GuiFunctions& functions) { functions.messageBox(caption.c_str(), text.c_str()); });
  if (!shown) gui::WriteToStandardError(caption + ": " + OnOneLine(text) + "\n");
}

}  // namespace platform
