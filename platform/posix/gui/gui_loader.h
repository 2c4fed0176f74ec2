// The platform layer's access to libzuvgui.so, loaded on first need. Part of zuvplatform,
// not of the window library.
#pragma once

#include <functional>

#include "platform/posix/gui/zuv_gui.h"

namespace platform::gui {

struct GuiFunctions {
  zuv_gui_show_form_fn showForm;
  zuv_gui_message_box_fn messageBox;
};

// Calls use with the window library's functions when a display is there: DISPLAY or
// WAYLAND_DISPLAY is set, the library loads (the first call loads it, once for the
// process) and it can open the display. Uses are serialised, so the toolkit only ever
// runs on one thread at a time; a window's own callbacks may use it again on that thread.
// False, without calling use, when there is no display.
bool WithDisplay(const std::function<void(const GuiFunctions&)>& use);

}  // namespace platform::gui
