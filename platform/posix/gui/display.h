// The connection to the X display that every window of this library uses.
#pragma once

namespace zuvgui {

// Opens the display named by DISPLAY once and hands it to the toolkit. False when there is
// none; the toolkit is then left untouched (it would end the process on its own attempt).
bool OpenDisplay();

}  // namespace zuvgui
