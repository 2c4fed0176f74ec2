// A form description as the window library takes it: geometry in pixels at 15 twips a
// pixel, font sizes in pixels at 96 pixels an inch, colours as 0xRRGGBB. Part of
// zuvplatform, not of the window library; the tests that measure the window's texts use it
// too, so they see each item exactly as the window does.
#pragma once

#include <vector>

#include "platform/modal_form.h"
#include "platform/posix/gui/zuv_gui.h"

namespace platform::gui {

int TwipsToPixels(int twips);

// The window library's view of item; its texts stay owned by item.
zuv_gui_item WindowItem(const FormItem& item);

// WindowItem of each of form's items, in order.
std::vector<zuv_gui_item> WindowItems(const FormDescription& form);

}  // namespace platform::gui
