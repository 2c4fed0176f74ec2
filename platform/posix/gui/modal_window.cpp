/*
 * Runs a window from showing to destruction and supplies the callbacks that close it. They only
 * hide the window; the loop in RunModalAndDestroy then ends and deletes it, so no widget is
 * deleted inside its own callback.
 */
#include "platform/posix/gui/modal_window.h"

#include <FL/Fl.H>

namespace zuvgui {
namespace {

void CentreOnScreen(Fl_Window& window) {
  int left = 0, top = 0, width = 0, height = 0;
  Fl::screen_work_area(left, top, width, height);
  // A window 400 wide in a work area 1920 wide that starts at 0 lands at 760.
  window.position(left + (width - window.w()) / 2, top + (height - window.h()) / 2);
}

}  // namespace

void RunModalAndDestroy(std::unique_ptr<Fl_Window> window) {
  window->size_range(window->w(), window->h(), window->w(), window->h());
  CentreOnScreen(*window);
  window->set_modal();
  window->show();
  while (window->shown()) Fl::wait();
  window.reset();
  Fl::flush();
}

void CloseOnCloseBoxOnly(Fl_Widget* window, void*) {
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
  window->hide();
}

void CloseHoldingWindow(Fl_Widget* widget, void*) {
  if (Fl_Window* window = widget->window()) window->hide();
}

}  // namespace zuvgui
