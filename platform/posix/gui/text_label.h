// A label drawn exactly as given (no symbol or shortcut markup), optionally underlined
// and clickable.
#pragma once

#include <FL/Fl_Widget.H>

#include <string>

namespace zuvgui {

class TextLabel : public Fl_Widget {
 public:
  TextLabel(int x, int y, int w, int h, std::string text);

  void Font(Fl_Font font, Fl_Fontsize size);
  void TextColour(Fl_Color colour) { colour_ = colour; }
  void Underline(bool on) { underline_ = on; }
  void Centred(bool on) { centred_ = on; }
  // A clickable label shows a hand cursor and calls its callback when a click ends on it.
  void Clickable(bool on) { clickable_ = on; }

  int handle(int event) override;

 protected:
  void draw() override;

 private:
  void DrawUnderline() const;

  std::string text_;
  Fl_Font font_ = FL_HELVETICA;
  Fl_Fontsize size_ = 11;
  Fl_Color colour_ = FL_FOREGROUND_COLOR;
  bool underline_ = false;
  bool centred_ = false;
  bool clickable_ = false;
};

}  // namespace zuvgui
