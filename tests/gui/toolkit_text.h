// Texts measured with the window toolkit, in a separate file so that the test's own
// sources see none of the toolkit's and the X headers' macros.
#pragma once

#include "platform/posix/gui/zuv_gui.h"

namespace zuv::test {

struct TextMeasure {
  int width;          // of the text on one line
  int lineHeight;     // of one line
  int wrappedHeight;  // of the text wrapped at the item's width, as a label draws it
};

// Connects to the display DISPLAY names; false when it cannot. Until CloseToolkitDisplay.
bool OpenToolkitDisplay();
void CloseToolkitDisplay();

// item's text in item's face and size, as the window library draws it.
TextMeasure MeasureItemText(const zuv_gui_item& item);

}  // namespace zuv::test
