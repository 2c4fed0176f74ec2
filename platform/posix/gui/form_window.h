// The window for a form description: labels, links, text boxes and buttons at their
// pixel positions.
#pragma once

#include "platform/posix/gui/zuv_gui.h"

namespace zuvgui {

// Builds the window, runs it modally and destroys it. Any button and the close box close
// it; a link calls the form's link handler and leaves the window open.
void ShowForm(const zuv_gui_form& form);

}  // namespace zuvgui
