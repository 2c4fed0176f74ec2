/*
 * Shows a text and an OK button in a window sized to fit them. ShowMessage measures the text and
 * the title first, derives the window size from both, then places the widgets and starts the modal
 * run. The measured string and font are the ones the label draws with, so the two must change
 * together.
 */
#include "platform/posix/gui/message_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/posix/gui/display_text.h"
#include "platform/posix/gui/fonts.h"
#include "platform/posix/gui/modal_window.h"
#include "platform/posix/gui/text_label.h"

namespace zuvgui {
namespace {

constexpr int kMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kWidestText = 420;  // longer texts wrap
constexpr int kNarrowestWindow = 160;
constexpr int kTitleBarExtra = 64;  // room for the window manager's buttons beside the title

struct TextSize {
  int width, height;
};

TextSize MeasureText(const std::string& text) {
  fl_font(FL_HELVETICA, kStandardFontPixels);
  int width = 0, height = 0;
  // A width of 0 measures the text without wrapping; the second call passes a width, so it wraps
  // there and returns the wrapped height.
  fl_measure(text.c_str(), width, height, 0);
  if (width > kWidestText) {
    width = kWidestText;
    height = 0;
    fl_measure(text.c_str(), width, height, 0);
  }
  // An empty text measures 0 high, so it is given the height of one line.
  return {width, std::max(height, fl_height())};
}

// Only an estimate, since the window manager draws the title in a font of its own choice.
int TitleWidth(const char* caption) {
  fl_font(FL_HELVETICA_BOLD, kStandardFontPixels + 1);
  return static_cast<int>(fl_width(caption)) + kTitleBarExtra;
}

}  // namespace

void ShowMessage(const char* caption, const char* text) {
  const std::string shown = WithoutCarriageReturns(text);
  const char* title = caption ? caption : "";
  const TextSize size = MeasureText(shown);
  const int width =
      std::max({size.width + 2 * kMargin, kButtonWidth + 2 * kMargin, TitleWidth(title), kNarrowestWindow});
  // A text 200 wide and 30 high under a short title gives a window of 224 by 89.
  const int height = kMargin + size.height + kMargin + kButtonHeight + kMargin;

  auto window = std::make_unique<Fl_Double_Window>(width, height);
  window->copy_label(title);
  window->callback([](Fl_Widget* w, void*) { w->hide(); });  // close box and Escape
  window->begin();
  auto* label = new TextLabel(kMargin, kMargin, width - 2 * kMargin, size.height, shown);
  label->Font(FL_HELVETICA, kStandardFontPixels);
  auto* ok =
      new Fl_Button((width - kButtonWidth) / 2, height - kMargin - kButtonHeight, kButtonWidth, kButtonHeight, "OK");
  ok->labelsize(kStandardFontPixels);
  ok->shortcut(FL_Enter);
  ok->callback(CloseHoldingWindow);
  window->end();
  RunModalAndDestroy(std::move(window));
}

}  // namespace zuvgui
