/*
 * Turns a form description into the plain C structures that the window library takes. WindowItems
 * passes each item through WindowItem, which converts positions from twips and font sizes from
 * points. The results only point at the strings inside the form, so the form must stay alive and
 * unchanged for as long as they are used.
 */
#include "platform/posix/gui/form_items.h"

#include <cmath>

namespace platform::gui {
namespace {

constexpr double kTwipsPerPixel = 15.0;
constexpr double kPixelsPerPoint = 96.0 / 72.0;  // 15 twips a pixel is 96 pixels an inch
constexpr long kDesktopBlue = 0x204A87;          // stands in for the desktop background colour

// 8.25 points times 96/72 gives 11 pixels. Zero or negative points give 0, which the library takes
// as its standard size.
int FontPixels(double points) { return points > 0 ? static_cast<int>(std::lround(points * kPixelsPerPoint)) : 0; }

long ColourValue(FormColour colour) {
  return colour == FormColour::DesktopBackground ? kDesktopBlue : ZUV_GUI_DEFAULT_COLOUR;
}

int KindValue(FormItemKind kind) {
  switch (kind) {
    case FormItemKind::Label: return ZUV_GUI_LABEL;
    case FormItemKind::Link: return ZUV_GUI_LINK;
    case FormItemKind::TextBox: return ZUV_GUI_TEXT_BOX;
    case FormItemKind::Button: return ZUV_GUI_BUTTON;
  }
  return ZUV_GUI_LABEL;
}

}  // namespace

// Rounds to the nearest pixel: 100 twips are 6.67 pixels and give 7.
int TwipsToPixels(int twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

zuv_gui_item WindowItem(const FormItem& item) {
  return zuv_gui_item{KindValue(item.kind),      TwipsToPixels(item.left),    TwipsToPixels(item.top),
                      TwipsToPixels(item.width), TwipsToPixels(item.height),  item.text.c_str(),
                      item.fontName.c_str(),     FontPixels(item.fontPoints), item.underline ? 1 : 0,
                      item.centred ? 1 : 0,      ColourValue(item.colour),    item.target.c_str()};
}

std::vector<zuv_gui_item> WindowItems(const FormDescription& form) {
  std::vector<zuv_gui_item> items;
  items.reserve(form.items.size());
  for (const FormItem& item : form.items) items.push_back(WindowItem(item));
  return items;
}

}  // namespace platform::gui
