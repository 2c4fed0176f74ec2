#include "platform/modal_form.h"

#include <cmath>
#include <string>
#include <vector>

#include "gui/gui_loader.h"
#include "gui/standard_error.h"

namespace platform {
namespace {

constexpr double kTwipsPerPixel = 15.0;
constexpr double kPixelsPerPoint = 96.0 / 72.0;  // 15 twips a pixel is 96 pixels an inch
constexpr long kDesktopBlue = 0x204A87;          // stands in for the desktop background colour

int Pixels(int twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

int FontPixels(double points) { return points > 0 ? static_cast<int>(std::lround(points * kPixelsPerPoint)) : 0; }

long ColourValue(FormColour colour) {
  return colour == FormColour::DesktopBackground ? kDesktopBlue : ZUV_GUI_DEFAULT_COLOUR;
}

int KindValue(FormItemKind kind) {
  switch (kind) {
    case FormItemKind::Label:
      return ZUV_GUI_LABEL;
    case FormItemKind::Link:
      return ZUV_GUI_LINK;
    case FormItemKind::TextBox:
      return ZUV_GUI_TEXT_BOX;
    case FormItemKind::Button:
      return ZUV_GUI_BUTTON;
  }
  return ZUV_GUI_LABEL;
}

// The window library's view of an item; the texts stay owned by the form description.
zuv_gui_item WindowItem(const FormItem& item) {
  return zuv_gui_item{KindValue(item.kind),
                      Pixels(item.left),
                      Pixels(item.top),
                      Pixels(item.width),
                      Pixels(item.height),
                      item.text.c_str(),
                      item.fontName.c_str(),
                      FontPixels(item.fontPoints),
                      item.underline ? 1 : 0,
                      item.centred ? 1 : 0,
                      ColourValue(item.colour),
                      item.target.c_str()};
}

// Called by the window library on the form's thread; nothing may leave it as an exception.
void OpenLink(const char* target, void* context) {
  try {
    OpenWithSystemProgram(target, *static_cast<const std::string*>(context));
  } catch (...) {
  }
}

void ShowInWindow(const FormDescription& form, const gui::GuiFunctions& functions) {
  std::vector<zuv_gui_item> items;
  items.reserve(form.items.size());
  for (const FormItem& item : form.items) items.push_back(WindowItem(item));
  std::string folder = form.workingFolder;
  const zuv_gui_form window{form.caption.c_str(), Pixels(form.clientWidth), Pixels(form.clientHeight),
                            items.data(),         static_cast<int>(items.size()),
                            OpenLink,             &folder};
  functions.showForm(&window);
}

std::string WithoutLineEnd(std::string text) {
  std::erase(text, '\r');
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The caption, then each label, link and text box on its own line; a link whose target
// is not its text shows the target too.
std::string FormAsText(const FormDescription& form) {
  std::string text = form.caption + "\n";
  for (const FormItem& item : form.items) {
    if (item.kind == FormItemKind::Button) continue;
    text += WithoutLineEnd(item.text);
    if (item.kind == FormItemKind::Link && item.target != item.text) text += " <" + item.target + ">";
    text += "\n";
  }
  return text;
}

}  // namespace

void ShowModalForm(const FormDescription& form) {
  const bool shown =
      gui::WithDisplay([&](const gui::GuiFunctions& functions) { ShowInWindow(form, functions); });
  if (!shown) gui::WriteToStandardError(FormAsText(form));
}

}  // namespace platform
