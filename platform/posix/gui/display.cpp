/*
 * Connects to the X server once; later calls find fl_display already set.
 */
#include "platform/posix/gui/display.h"

#include <FL/x.H>

namespace zuvgui {

bool OpenDisplay() {
  if (fl_display) return true;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  fl_open_display(display);
  return true;
}

}  // namespace zuvgui
