/*
 * Measures item texts in FLTK's current font, between opening and closing the toolkit's X display
 * connection.
 */
#include "tests/gui/toolkit_text.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cmath>

#include "platform/posix/gui/fonts.h"

namespace zuv::test {

bool OpenToolkitDisplay() {
  // fl_open_display ends the process when it cannot connect: ask X first.
  Display* probe = XOpenDisplay(nullptr);
  if (!probe) return false;
  XCloseDisplay(probe);
  fl_open_display();
  return true;
}

void CloseToolkitDisplay() { fl_close_display(); }

TextMeasure MeasureItemText(const zuv_gui_item& item) {
  fl_font(zuvgui::FontNamed(item.font_name), zuvgui::FontSize(item.font_pixels));
  TextMeasure measure{static_cast<int>(std::ceil(fl_width(item.text))), fl_height(), 0};
  // fl_measure takes the wrap width from this variable and overwrites it with the measured width,
  // so it gets a copy; the final 0 keeps @ signs literal.
  int width = item.width;
  fl_measure(item.text, width, measure.wrappedHeight, 0);
  return measure;
}

}  // namespace zuv::test
