// Showing a window modally, centred on the screen, and taking it down again.
#pragma once

#include <FL/Fl_Window.H>

#include <memory>

namespace zuvgui {

// Gives window a fixed size, centres it on the screen, shows it modally and returns once
// it has been hidden; the window is then destroyed and its disappearance sent to the
// display at once (the caller may not touch the toolkit again for a long time).
void RunModalAndDestroy(std::unique_ptr<Fl_Window> window);

// A window callback that closes the window for the close box but, unlike the toolkit's
// default, not for the Escape key.
void CloseOnCloseBoxOnly(Fl_Widget* window, void*);

// A callback that closes the window holding the widget.
void CloseHoldingWindow(Fl_Widget* widget, void*);

}  // namespace zuvgui
