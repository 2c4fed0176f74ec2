// The About form's description, which the platform layer draws: its items in order,
// placed inside the client area without overlapping, their texts, fonts and link targets,
// and the exact description text.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "control/about_form.h"
#include "platform/modal_form.h"
#include "tests/support/case_name.h"

namespace {

using platform::FormColour;
using platform::FormDescription;
using platform::FormItem;
using platform::FormItemKind;

struct Settings {
  const char* name;
  std::string title, web, mail;
  friend void PrintTo(const Settings& tested, std::ostream* out) { *out << tested.name; }
};

class AboutForm : public ::testing::TestWithParam<Settings> {
 protected:
  const FormDescription form_ = zuv::control::Form1(GetParam().title, GetParam().web, GetParam().mail);

  const FormItem& Item(const std::string& name) const {
    const auto found =
        std::find_if(form_.items.begin(), form_.items.end(), [&](const FormItem& item) { return item.name == name; });
    if (found == form_.items.end()) throw std::runtime_error("no item " + name);
    return *found;
  }
};

// Two items' boxes may share the pixel row or column at their edge (the two links' boxes
// do: Label2 reaches one pixel into Label4), no more.
constexpr int kTwipsPerPixel = 15;

bool Overlap(const FormItem& a, const FormItem& b) {
  const int across = std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
  const int down = std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
  return across > kTwipsPerPixel && down > kTwipsPerPixel;
}

TEST_P(AboutForm, HasTheItemsInReadingOrderWithTheirKinds) {
  EXPECT_EQ(form_.caption, GetParam().title);
  const struct {
    const char* name;
    FormItemKind kind;
  } expected[] = {{"Label1", FormItemKind::Label},
                  {"Label2", FormItemKind::Link},
                  {"Label4", FormItemKind::Link},
                  {"Text1", FormItemKind::TextBox},
                  {"Command1", FormItemKind::Button}};
  ASSERT_EQ(form_.items.size(), std::size(expected));
  for (std::size_t i = 0; i < form_.items.size(); ++i) {
    EXPECT_EQ(form_.items[i].name, expected[i].name);
    EXPECT_EQ(form_.items[i].kind, expected[i].kind) << expected[i].name;
    if (i > 0) {
      EXPECT_GE(form_.items[i].top, form_.items[i - 1].top) << expected[i].name << " above the item before";
    }
  }
}

TEST_P(AboutForm, PlacesEveryItemInsideTheClientAreaWithoutOverlapping) {
  ASSERT_GT(form_.clientWidth, 0);
  ASSERT_GT(form_.clientHeight, 0);
  for (const FormItem& item : form_.items) {
    SCOPED_TRACE(item.name);
    EXPECT_GT(item.width, 0);
    EXPECT_GT(item.height, 0);
    EXPECT_GE(item.left, 0);
    EXPECT_GE(item.top, 0);
    EXPECT_LE(item.left + item.width, form_.clientWidth);
    EXPECT_LE(item.top + item.height, form_.clientHeight);
  }
  for (std::size_t i = 0; i < form_.items.size(); ++i) {
    for (std::size_t j = i + 1; j < form_.items.size(); ++j) {
      EXPECT_FALSE(Overlap(form_.items[i], form_.items[j])) << form_.items[i].name << " and " << form_.items[j].name;
    }
  }
}

// The addresses go through untouched: no escaping, no subject or body added to the mail.
TEST_P(AboutForm, LinksShowTheirAddressAndOpenTheWebPageOrANewMail) {
  EXPECT_EQ(Item("Label2").text, GetParam().web);
  EXPECT_EQ(Item("Label2").target, GetParam().web);
  EXPECT_EQ(Item("Label4").text, GetParam().mail);
  EXPECT_EQ(Item("Label4").target, "mailto:" + GetParam().mail);
  for (const char* other : {"Label1", "Text1", "Command1"}) EXPECT_EQ(Item(other).target, "") << other;
}

TEST_P(AboutForm, TextsAreTheMakerTheDescriptionAndExit) {
  EXPECT_EQ(Item("Label1").text, "ZUV Software");
  EXPECT_EQ(Item("Text1").text, zuv::control::kAboutDescription);
  EXPECT_EQ(Item("Command1").text, "Exit");
}

// One font throughout; the heading alone is larger, centred and in the desktop's
// background colour; the links alone are underlined.
TEST_P(AboutForm, HeadingStandsOutAndLinksAreUnderlined) {
  const FormItem& heading = Item("Label1");
  for (const FormItem& item : form_.items) {
    SCOPED_TRACE(item.name);
    EXPECT_EQ(item.fontName, "MS Sans Serif");
    EXPECT_EQ(item.underline, item.kind == FormItemKind::Link);
    if (&item == &heading) continue;
    EXPECT_DOUBLE_EQ(item.fontPoints, Item("Text1").fontPoints);
    EXPECT_LT(item.fontPoints, heading.fontPoints);
    EXPECT_FALSE(item.centred);
    EXPECT_EQ(item.colour, FormColour::Default);
  }
  EXPECT_GT(Item("Text1").fontPoints, 0.0);
  EXPECT_TRUE(heading.centred);
  EXPECT_EQ(heading.colour, FormColour::DesktopBackground);
}

// The programs the links start run in the system drive's root.
TEST_P(AboutForm, LinksOpenInTheRootFolder) {
#if defined(_WIN32)
  EXPECT_EQ(form_.workingFolder, "C:\\");
#else
  EXPECT_EQ(form_.workingFolder, "/");
#endif
}

INSTANTIATE_TEST_SUITE_P(Settings, AboutForm,
                         ::testing::Values(Settings{"Default", "ZUVStringCompress 1.3", "https://zuv.example/",
                                                    "help@zuv.example"},
                                           Settings{"Unusual", "Other Title 2.0", "http://example.org/a?b=1&c=2",
                                                    "first.last+tag@example.org"}),
                         zuv::testing::CaseName());

// Written out here rather than taken from the form's code, so a slip in either shows.
TEST(AboutDescription, IsTheExactText) {
  EXPECT_STREQ(zuv::control::kAboutDescription,
               "ActiveX OCX to compress strings or array of bytes , the compression method is the same used in gzip , "
               "zlib and zip files , the speed execution is lightning fast and the control very easy to use , any "
               "error is reported in an event\r\n");
}

}  // namespace
