// The library's only visible names. No exception leaves through the C interface.
#include "platform/posix/gui/display.h"
#include "platform/posix/gui/form_window.h"
#include "platform/posix/gui/message_window.h"
#include "platform/posix/gui/zuv_gui.h"

extern "C" {

int zuv_gui_interface_version(void) { return ZUV_GUI_INTERFACE_VERSION; }

int zuv_gui_open_display(void) {
  try {
    return zuvgui::OpenDisplay() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

void zuv_gui_show_form(const struct zuv_gui_form* form) {
  if (!form) return;
  try {
    zuvgui::ShowForm(*form);
  } catch (...) {
  }
}

void zuv_gui_message_box(const char* caption, const char* text) {
  try {
    zuvgui::ShowMessage(caption, text);
  } catch (...) {
  }
}

}  // extern "C"
