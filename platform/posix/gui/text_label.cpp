/*
 * Draws a text over a flat background and, when clickable, turns mouse events into a callback. The
 * setters only store values and request no redraw, so they belong before the window is shown.
 */
#include "platform/posix/gui/text_label.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <utility>

namespace zuvgui {

TextLabel::TextLabel(int x, int y, int w, int h, std::string text) : Fl_Widget(x, y, w, h), text_(std::move(text)) {
  box(FL_FLAT_BOX);
  color(FL_BACKGROUND_COLOR);
}

void TextLabel::Font(Fl_Font font, Fl_Fontsize size) {
  font_ = font;
  size_ = size;
}

void TextLabel::draw() {
  draw_box();
  fl_push_clip(x(), y(), w(), h());
  fl_font(font_, size_);
  fl_color(active_r() ? colour_ : fl_inactive(colour_));
  const Fl_Align horizontal = centred_ ? FL_ALIGN_CENTER : FL_ALIGN_LEFT;
  // The final 0 turns symbols off, so "@" is drawn as it stands.
  fl_draw(text_.c_str(), x(), y(), w(), h(), horizontal | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP, nullptr, 0);
  if (underline_) DrawUnderline();
  fl_pop_clip();
}

// Under the first line of text, as wide as that text (within the label).
void TextLabel::DrawUnderline() const {
  // Uses the font that draw has just set. The whole text is measured as one line, so a wrapping
  // text gets a line as wide as the label.
  const int width = std::min(static_cast<int>(fl_width(text_.c_str())), w());
  const int left = centred_ ? x() + (w() - width) / 2 : x();
  const int baseline = y() + fl_height() - fl_descent();
  fl_line(left, baseline + 1, left + width - 1, baseline + 1);
}

int TextLabel::handle(int event) {
  if (!clickable_) return Fl_Widget::handle(event);
  switch (event) {
    case FL_ENTER:
      if (Fl_Window* form = window()) form->cursor(FL_CURSOR_HAND);
      return 1;
    case FL_LEAVE:
      if (Fl_Window* form = window()) form->cursor(FL_CURSOR_DEFAULT);
      return 1;
    // Accepting the press is what makes the toolkit send the release here.
    case FL_PUSH: return 1;
    case FL_RELEASE:
      // A press that is dragged off the label and released elsewhere does nothing.
      if (Fl::event_inside(this)) do_callback();
      return 1;
    default: return Fl_Widget::handle(event);
  }
}

}  // namespace zuvgui
