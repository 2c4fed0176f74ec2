/*
 * Builds toolkit widgets from the C form structure and runs the window until it is closed.
 * ShowForm makes the window the current group, so the widgets that the Add functions create with
 * new join it and are deleted with it. A link's callback gets a pointer to a LinkClick in
 * ShowForm's deque, through which OpenLink reaches the form's handler. Buttons hide the window,
 * which ends the modal run.
 */
#include "platform/posix/gui/form_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Multiline_Input.H>
#include <FL/Fl_RGB_Image.H>

#include <array>
#include <deque>
#include <memory>
#include <string>

#include "platform/posix/gui/display_text.h"
#include "platform/posix/gui/fonts.h"
#include "platform/posix/gui/modal_window.h"
#include "platform/posix/gui/text_label.h"

namespace zuvgui {
namespace {

// A toolkit label shows "@" as the start of a symbol; "@@" shows one "@".
std::string EscapedForToolkitLabel(const char* text) {
  std::string result;
  for (const char* c = text; *c; ++c) {
    result += *c;
    if (*c == '@') result += '@';
  }
  return result;
}

// Negative values, ZUV_GUI_DEFAULT_COLOUR among them, select the toolkit's text colour. Otherwise
// 0x204A87 splits into red 0x20, green 0x4A and blue 0x87.
Fl_Color ColourOf(long colour) {
  if (colour < 0) return FL_FOREGROUND_COLOR;
  return fl_rgb_color(static_cast<uchar>((colour >> 16) & 0xFF), static_cast<uchar>((colour >> 8) & 0xFF),
                      static_cast<uchar>(colour & 0xFF));
}

struct LinkClick {
  const zuv_gui_form* form;
  std::string target;
};

void OpenLink(Fl_Widget*, void* data) {
  const auto* click = static_cast<const LinkClick*>(data);
  if (click->form->link_clicked) click->form->link_clicked(click->target.c_str(), click->form->link_context);
}

void AddLabel(const zuv_gui_item& item, const zuv_gui_form& form, std::deque<LinkClick>& clicks) {
  auto* label = new TextLabel(item.left, item.top, item.width, item.height, item.text ? item.text : "");
  label->Font(FontNamed(item.font_name), FontSize(item.font_pixels));
  label->TextColour(ColourOf(item.colour));
  label->Underline(item.underline != 0);
  label->Centred(item.centred != 0);
  if (item.kind == ZUV_GUI_LINK) {
    // Adding at the end of a deque leaves its elements where they are, so the addresses given to
    // earlier links stay valid; a vector could move them.
    clicks.push_back({&form, item.target ? item.target : ""});
    label->Clickable(true);
    label->callback(OpenLink, &clicks.back());
  }
}

void AddTextBox(const zuv_gui_item& item) {
  auto* box = new Fl_Multiline_Input(item.left, item.top, item.width, item.height);
  box->wrap(1);
  box->textfont(FontNamed(item.font_name));
  box->textsize(FontSize(item.font_pixels));
  box->value(WithoutCarriageReturns(item.text).c_str());
  // Setting the value leaves the cursor at the end; moving it back makes a long text show its
  // beginning.
  box->position(0);
}

void AddButton(const zuv_gui_item& item) {
  auto* button = new Fl_Button(item.left, item.top, item.width, item.height);
  // The escaped string is a temporary, so the button must keep a copy and not the pointer.
  button->copy_label(EscapedForToolkitLabel(item.text ? item.text : "").c_str());
  button->labelfont(FontNamed(item.font_name));
  button->labelsize(FontSize(item.font_pixels));
  button->callback(CloseHoldingWindow);
}

// The form's icon: a white "Z" on dark blue.
const Fl_RGB_Image& FormIcon() {
  constexpr int kSide = 16;
  // Static because the image refers to these bytes without copying them.
  static std::array<uchar, kSide* kSide* 3> pixels = [] {
    std::array<uchar, kSide * kSide * 3> rgb{};
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        // Rows 3 to 4 and 11 to 12 are the bars. Between them the diagonal covers x 9 to 11 in row
        // 5 and x 4 to 6 in row 10.
        const bool stroke =
            (y >= 3 && y <= 4) || (y >= 11 && y <= 12) || (y > 4 && y < 11 && x + y >= 14 && x + y <= 16);
        const bool inside = x >= 3 && x <= 12 && y >= 3 && y <= 12;
        const auto at = static_cast<std::size_t>((y * kSide + x) * 3);
        rgb[at] = stroke && inside ? 0xFF : 0x20;
        rgb[at + 1] = stroke && inside ? 0xFF : 0x4A;
        rgb[at + 2] = stroke && inside ? 0xFF : 0x87;
      }
    return rgb;
  }();
  static const Fl_RGB_Image icon(pixels.data(), kSide, kSide, 3);
  return icon;
}

}  // namespace

void ShowForm(const zuv_gui_form& form) {
  auto window = std::make_unique<Fl_Double_Window>(form.client_width, form.client_height);
  window->copy_label(form.caption ? form.caption : "");
  window->callback(CloseOnCloseBoxOnly);
  window->icon(&FormIcon());
  std::deque<LinkClick> clicks;  // outlives the window: the links point into it
  window->begin();
  for (int i = 0; i < form.item_count; ++i) {
    const zuv_gui_item& item = form.items[i];
    switch (item.kind) {
      case ZUV_GUI_LABEL:
      case ZUV_GUI_LINK: AddLabel(item, form, clicks); break;
      case ZUV_GUI_TEXT_BOX: AddTextBox(item); break;
      case ZUV_GUI_BUTTON: AddButton(item); break;
      default: break;
    }
  }
  window->end();
  // The window is destroyed inside this call, while clicks still exists. Left to the end of this
  // function, it would go after clicks, which is declared later.
  RunModalAndDestroy(std::move(window));
}

}  // namespace zuvgui
