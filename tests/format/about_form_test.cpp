// The About form's layout, texts and link targets, as the description that the platform
// layer draws.
#include <gtest/gtest.h>

#include <string>

#include "about_form.h"
#include "platform/modal_form.h"

namespace zuv::test {
namespace {

using platform::FormColour;
using platform::FormItemKind;

// Written out here rather than taken from the form's code, so a slip in either shows.
constexpr char kDescription[] =
    "ActiveX OCX to compress strings or array of bytes , the compression method is the same used in gzip , zlib "
    "and zip files , the speed execution is lightning fast and the control very easy to use , any error is "
    "reported in an event\r\n";

struct Settings {
  const char* name;
  std::string title, web, mail;
  friend void PrintTo(const Settings& tested, std::ostream* out) { *out << tested.name; }
};

struct ExpectedItem {
  const char* name;
  FormItemKind kind;
  int left, top, width, height;
  std::string text;
  std::string fontName;
  double fontPoints;
  bool underline, centred;
  FormColour colour;
  std::string target;
};

std::vector<ExpectedItem> ExpectedItems(const Settings& s) {
  return {
      {"Label1", FormItemKind::Label, 480, 240, 3855, 375, "ZUV Software", "MS Sans Serif", 13.5, false, true,
       FormColour::DesktopBackground, ""},
      {"Label2", FormItemKind::Link, 1440, 720, 2535, 255, s.web, "MS Sans Serif", 8.25, true, false,
       FormColour::Default, s.web},
      {"Label4", FormItemKind::Link, 1440, 960, 2295, 255, s.mail, "MS Sans Serif", 8.25, true, false,
       FormColour::Default, "mailto:" + s.mail},
      {"Text1", FormItemKind::TextBox, 480, 1680, 3855, 1215, kDescription, "MS Sans Serif", 8.25, false, false,
       FormColour::Default, ""},
      {"Command1", FormItemKind::Button, 3000, 3240, 1335, 375, "Exit", "MS Sans Serif", 8.25, false, false,
       FormColour::Default, ""},
  };
}

class AboutForm : public testing::TestWithParam<Settings> {};

TEST_P(AboutForm, MatchesTheDesign) {
  const Settings& s = GetParam();
  const platform::FormDescription form = format::Form1(s.title, s.web, s.mail);

  EXPECT_EQ(form.caption, s.title);
  EXPECT_EQ(form.clientWidth, 4905);
  EXPECT_EQ(form.clientHeight, 4005);
#ifdef _WIN32
  EXPECT_EQ(form.workingFolder, "C:\\");
#else
  EXPECT_EQ(form.workingFolder, "/");
#endif

  const std::vector<ExpectedItem> expected = ExpectedItems(s);
  ASSERT_EQ(form.items.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const platform::FormItem& item = form.items[i];
    const ExpectedItem& want = expected[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(item.name, want.name);
    EXPECT_EQ(item.kind, want.kind);
    EXPECT_EQ(item.left, want.left);
    EXPECT_EQ(item.top, want.top);
    EXPECT_EQ(item.width, want.width);
    EXPECT_EQ(item.height, want.height);
    EXPECT_EQ(item.text, want.text);
    EXPECT_EQ(item.fontName, want.fontName);
    EXPECT_DOUBLE_EQ(item.fontPoints, want.fontPoints);
    EXPECT_EQ(item.underline, want.underline);
    EXPECT_EQ(item.centred, want.centred);
    EXPECT_EQ(item.colour, want.colour);
    EXPECT_EQ(item.target, want.target);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, AboutForm,
    testing::Values(
        Settings{"Default", "ZUVStringCompress 1.3", "https://zuv.example/", "help@zuv.example"},
        // Characters that a mail or web address may carry go through untouched: no escaping,
        // no subject or body added.
        Settings{"Unusual", "Other Title 2.0", "http://example.org/a?b=1&c=2", "first.last+tag@example.org"}),
    [](const testing::TestParamInfo<Settings>& tested) { return std::string(tested.param.name); });

TEST(AboutDescription, IsTheExactText) { EXPECT_STREQ(format::kAboutDescription, kDescription); }

}  // namespace
}  // namespace zuv::test
