#include "control/about_form.h"

#include <utility>

namespace zuv::control {
namespace {

using platform::FormColour;
using platform::FormItem;
using platform::FormItemKind;

constexpr char kFontName[] = "MS Sans Serif";
constexpr double kHeadingPoints = 13.5;
constexpr double kStandardPoints = 8.25;

// The folder the programs that the links start run in: the system drive's root.
#ifdef _WIN32
constexpr char kLaunchFolder[] = "C:\\";
#else
constexpr char kLaunchFolder[] = "/";
#endif

FormItem Item(FormItemKind kind, const char* name, int left, int top, int width, int height, std::string text) {
  FormItem item;
  item.kind = kind;
  item.name = name;
  item.left = left;
  item.top = top;
  item.width = width;
  item.height = height;
  item.text = std::move(text);
  return item;
}

FormItem Heading() {
  FormItem item = Item(FormItemKind::Label, "Label1", 480, 240, 3855, 375, "ZUV Software");
  item.fontName = kFontName;
  item.fontPoints = kHeadingPoints;
  item.centred = true;
  item.colour = FormColour::DesktopBackground;
  return item;
}

FormItem Link(const char* name, int left, int top, int width, const std::string& text, const std::string& target) {
  FormItem item = Item(FormItemKind::Link, name, left, top, width, 255, text);
  item.fontName = kFontName;
  item.fontPoints = kStandardPoints;
  item.underline = true;
  item.target = target;
  return item;
}

// The text box and the button keep the form's standard font.
FormItem Description() {
  FormItem item = Item(FormItemKind::TextBox, "Text1", 480, 1680, 3855, 1215, kAboutDescription);
  item.fontName = kFontName;
  item.fontPoints = kStandardPoints;
  return item;
}

FormItem ExitButton() {
  FormItem item = Item(FormItemKind::Button, "Command1", 3000, 3240, 1335, 375, "Exit");
  item.fontName = kFontName;
  item.fontPoints = kStandardPoints;
  return item;
}

}  // namespace

platform::FormDescription Form1(const std::string& title, const std::string& webAddress,
                                const std::string& mailAddress) {
  platform::FormDescription form;
  form.caption = title;
  form.clientWidth = 4905;
  form.clientHeight = 4005;
  form.items = {
      Heading(),
      Link("Label2", 1440, 720, 2535, webAddress, webAddress),
      Link("Label4", 1440, 960, 2295, mailAddress, "mailto:" + mailAddress),
      Description(),
      ExitButton(),
  };
  // GCC 12 at -O3 reports an overlapping copy inside std::string's assignment that cannot
  // happen (its -Wrestrict false positive on string assignment and concatenation).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
  form.workingFolder = kLaunchFolder;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  return form;
}

}  // namespace zuv::control
