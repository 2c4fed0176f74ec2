// Forms as the platform layer builds their dialogs from the description alone: a form
// that is not the About form gets exactly its own controls, and the About form's label
// texts, with the build's addresses, fit their labels in the fonts the dialog gives them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "control/about_form.h"
#include "platform/win32/form_dialog.h"
#include "tests/win32/about_dialog_window.h"
#include "tests/win32/shown_form.h"
#include "zuv/build_settings.h"

namespace zuv::win32_test {
namespace {

constexpr int kTwipsPerPixel = 15;

HFONT FontOfControl(HWND control) {
  DWORD_PTR font = 0;
  SendMessageTimeoutA(control, WM_GETFONT, 0, 0, SMTO_ABORTIFHUNG, 1000, &font);
  return reinterpret_cast<HFONT>(font);
}

// A control's device context with the control's own font selected.
class ControlDc {
 public:
  explicit ControlDc(HWND control) : control_(control), dc_(GetDC(control)) {
    if (dc_) old_ = SelectObject(dc_, FontOfControl(control));
  }
  ~ControlDc() {
    if (!dc_) return;
    SelectObject(dc_, old_);
    ReleaseDC(control_, dc_);
  }
  ControlDc(const ControlDc&) = delete;
  ControlDc& operator=(const ControlDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND control_;
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

platform::FormItem Item(platform::FormItemKind kind, const char* name, int left, int top, int width, int height,
                        const char* text) {
  platform::FormItem item;
  item.kind = kind;
  item.name = name;
  item.left = left;
  item.top = top;
  item.width = width;
  item.height = height;
  item.text = text;
  return item;
}

// Nothing like the About form: other names, another size, two buttons, no text box.
platform::FormDescription QuestionForm() {
  using platform::FormItemKind;
  platform::FormDescription form;
  form.caption = "Form dialog test 2.0";
  form.clientWidth = 3600;
  form.clientHeight = 1800;
  form.items = {
      Item(FormItemKind::Label, "Question", 150, 150, 3300, 300, "Keep the changes?"),
      Item(FormItemKind::Link, "Help", 150, 600, 1500, 255, "Help"),
      Item(FormItemKind::Button, "Keep", 1200, 1200, 1050, 375, "Keep"),
      Item(FormItemKind::Button, "Drop", 2400, 1200, 1050, 375, "Drop"),
  };
  form.items[0].centred = true;
  form.items[1].target = "https://zuv.example/help";
  return form;
}

const char* ClassOfKind(platform::FormItemKind kind) {
  switch (kind) {
    case platform::FormItemKind::Label:
    case platform::FormItemKind::Link: return "Static";
    case platform::FormItemKind::TextBox: return "Edit";
    case platform::FormItemKind::Button: return "Button";
  }
  return "";
}

TEST(FormDialog, HasExactlyTheDescribedControlsPlacedFromTheirTwips) {
  ShownForm shown(QuestionForm());
  ASSERT_NE(shown.Dialog(), nullptr) << "no dialog captioned " << shown.Form().caption;
  RECT client{};
  GetClientRect(shown.Dialog(), &client);
  EXPECT_EQ(client.right, shown.Form().clientWidth / kTwipsPerPixel);
  EXPECT_EQ(client.bottom, shown.Form().clientHeight / kTwipsPerPixel);

  int children = 0;
  for (HWND child = GetWindow(shown.Dialog(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ++children;
  EXPECT_EQ(children, static_cast<int>(shown.Form().items.size()));
  for (const platform::FormItem& item : shown.Form().items) {
    SCOPED_TRACE(item.name);
    HWND control = shown.Control(item.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(ClassOf(control), ClassOfKind(item.kind));
    EXPECT_EQ(WindowTextOf(control), item.text);
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, shown.Dialog(), reinterpret_cast<POINT*>(&place), 2);
    EXPECT_EQ(place.left, item.left / kTwipsPerPixel);
    EXPECT_EQ(place.top, item.top / kTwipsPerPixel);
    EXPECT_EQ(place.right - place.left, item.width / kTwipsPerPixel);
    EXPECT_EQ(place.bottom - place.top, item.height / kTwipsPerPixel);
  }
  // The first button is the default one (Enter presses it), and the link notifies clicks.
  EXPECT_EQ(GetDlgItem(shown.Dialog(), IDOK), shown.Control("Keep"));
  EXPECT_EQ(GetWindowLongA(shown.Control("Keep"), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_NE(GetWindowLongA(shown.Control("Help"), GWL_STYLE) & SS_NOTIFY, 0);
  EXPECT_EQ(GetWindowLongA(shown.Control("Question"), GWL_STYLE) & SS_TYPEMASK, SS_CENTER);
}

TEST(FormDialog, AnyButtonEndsIt) {
  for (const char* button : {"Keep", "Drop"}) {
    SCOPED_TRACE(button);
    ShownForm shown(QuestionForm());
    ASSERT_NE(shown.Dialog(), nullptr);
    PostMessageA(shown.Control(button), BM_CLICK, 0, 0);
    EXPECT_TRUE(shown.WaitForReturn()) << button << " did not end the modal dialog";
  }
}

// A static breaks a text that is too wide at its spaces and slashes and clips what does not
// fit: an address must fit on one line, in the label's own font as the screen draws it.
TEST(AboutFormLabels, EachTextFitsItsLabelOnOneLine) {
  ShownForm shown(control::Form1(kApplicationTitle, kWebAddress, kContactEmail));
  ASSERT_NE(shown.Dialog(), nullptr) << "no dialog captioned " << kApplicationTitle;
  for (const platform::FormItem& item : shown.Form().items) {
    if (item.kind != platform::FormItemKind::Label && item.kind != platform::FormItemKind::Link) continue;
    SCOPED_TRACE(item.name + " \"" + item.text + "\"");
    HWND label = shown.Control(item.name);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(FontOfControl(label), nullptr);
    RECT client{};
    GetClientRect(label, &client);
    const ControlDc dc(label);
    ASSERT_NE(dc.Get(), nullptr);
    SIZE line{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc.Get(), item.text.c_str(), static_cast<int>(item.text.size()), &line));
    EXPECT_LE(line.cx, client.right) << "the text is wider than its label";
    EXPECT_LE(line.cy, client.bottom) << "the text is taller than its label";
    RECT drawn{0, 0, client.right, 0};
    DrawTextA(dc.Get(), item.text.c_str(), -1, &drawn, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    EXPECT_EQ(drawn.bottom, line.cy) << "the text wraps onto a second line";
  }
}

}  // namespace
}  // namespace zuv::win32_test
