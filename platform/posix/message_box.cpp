/*
 * Shows a message box through the window library, and writes the message to standard error instead
 * when WithDisplay reports that no display was usable.
 */
#include "platform/message_box.h"

#include "platform/common/message_line.h"
#include "platform/posix/gui/gui_loader.h"
#include "platform/posix/gui/standard_error.h"

namespace platform {

void ShowMessageBox(const std::string& caption, const std::string& text) {
  const bool shown = gui::WithDisplay(
      [&](const gui::GuiFunctions& functions) { functions.messageBox(caption.c_str(), text.c_str()); });
  if (!shown) gui::WriteToStandardError(MessageLine(caption, text));
}

}  // namespace platform
