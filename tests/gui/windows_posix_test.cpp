// The About form and message boxes as real windows, on a virtual X display of the test's
// own. A helper program shows them; the test finds them with xwininfo and xprop, takes
// screenshots with ImageMagick and works them with xdotool clicks and keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "control/about_form.h"
#include "platform/modal_form.h"
#include "tests/gui/gui_test_support.h"
#include "tests/gui/virtual_display.h"
#include "zuv/build_settings.h"

namespace zuv::test {
namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// The form the helper shows, and its client area and items in pixels (15 twips a pixel).
const platform::FormDescription& Described() {
  static const platform::FormDescription form = control::Form1(kApplicationTitle, kWebAddress, kContactEmail);
  return form;
}

constexpr int kTwipsPerPixel = 15;
int Pixels(int twips) { return twips / kTwipsPerPixel; }

struct Area {
  int left, top, width, height;
};

Area AreaOf(const std::string& item) {
  for (const platform::FormItem& described : Described().items) {
    if (described.name == item) {
      return {Pixels(described.left), Pixels(described.top), Pixels(described.width), Pixels(described.height)};
    }
  }
  throw std::logic_error("the form has no item " + item);
}

const int kFormWidth = Pixels(Described().clientWidth);
const int kFormHeight = Pixels(Described().clientHeight);
const Area kHeading = AreaOf("Label1");
const Area kWebLink = AreaOf("Label2");
const Area kMailLink = AreaOf("Label4");
const Area kTextBox = AreaOf("Text1");
const Area kExitButton = AreaOf("Command1");
// The desktop-background colour as the window library draws it.
constexpr unsigned kHeadingColour = 0x204A87;

struct WindowFacts {
  bool viewable = false;
  int left = 0, top = 0, width = 0, height = 0;
};

// --- Pictures ---------------------------------------------------------------------------

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  unsigned At(int x, int y) const {
    const auto i = static_cast<std::size_t>((y * width + x) * 3);
    return static_cast<unsigned>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
  }
  Picture Part(const Area& area) const {
    Picture part{area.width, area.height, {}};
    for (int y = area.top; y < area.top + area.height; ++y)
      for (int x = area.left; x < area.left + area.width; ++x) {
        const auto i = static_cast<std::size_t>((y * width + x) * 3);
        part.rgb.insert(part.rgb.end(), rgb.begin() + static_cast<long>(i), rgb.begin() + static_cast<long>(i + 3));
      }
    return part;
  }
  int Count(bool (*matches)(unsigned)) const {
    int count = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) count += matches(At(x, y)) ? 1 : 0;
    return count;
  }
  // The leftmost column with a matching pixel, or width when there is none.
  int FirstColumn(bool (*matches)(unsigned)) const {
    for (int x = 0; x < width; ++x)
      for (int y = 0; y < height; ++y)
        if (matches(At(x, y))) return x;
    return width;
  }
  // The rightmost column with a matching pixel, or -1 when there is none.
  int LastColumn(bool (*matches)(unsigned)) const {
    for (int x = width - 1; x >= 0; --x)
      for (int y = 0; y < height; ++y)
        if (matches(At(x, y))) return x;
    return -1;
  }
  // How many columns the matching pixels span, from the first to the last.
  int Span(bool (*matches)(unsigned)) const { return std::max(0, LastColumn(matches) - FirstColumn(matches) + 1); }
  // The most pixels that match in any one row.
  int WidestRow(bool (*matches)(unsigned)) const {
    int widest = 0;
    for (int y = 0; y < height; ++y) {
      int row = 0;
      for (int x = 0; x < width; ++x) row += matches(At(x, y)) ? 1 : 0;
      widest = std::max(widest, row);
    }
    return widest;
  }
};

bool IsHeadingColour(unsigned rgb) { return rgb == kHeadingColour; }
bool IsDark(unsigned rgb) { return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 3 * 96; }
bool IsWhite(unsigned rgb) { return rgb == 0xFFFFFF; }

// Reads an image file through ImageMagick as binary PPM.
std::optional<Picture> LoadPicture(const std::string& file) {
  const CommandResult ppm = RunCommand("convert '" + file + "' -depth 8 ppm:- 2>/dev/null");
  std::istringstream stream(ppm.output);
  std::string magic;
  Picture picture;
  int maximum = 0;
  if (!ppm.succeeded || !(stream >> magic >> picture.width >> picture.height >> maximum) || magic != "P6") return {};
  stream.get();
  picture.rgb.resize(static_cast<std::size_t>(picture.width * picture.height * 3));
  stream.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
  if (!stream) return {};
  return picture;
}

// --- The test suite ---------------------------------------------------------------------

class Windows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* tool : {"Xvfb", "xwininfo", "xprop", "xdotool", "import", "convert"})
      if (!HaveTool(tool)) missing_ += std::string(missing_.empty() ? "" : ", ") + tool;
    if (missing_.empty()) display_ = new VirtualDisplay(kScreenWidth, kScreenHeight);
  }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }
  void SetUp() override {
    if (!missing_.empty()) GTEST_SKIP() << "not installed: " << missing_;
    ASSERT_TRUE(display_->Ready()) << "Xvfb did not start";
  }

  std::unique_ptr<Process> StartHelper(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {ZUV_GUI_TEST_HELPER};
    command.insert(command.end(), arguments.begin(), arguments.end());
    auto helper = std::make_unique<Process>(
        command, std::vector<std::string>{display_->Environment(), "PATH=" + opener_.SearchPath()});
    EXPECT_TRUE(helper->Started());
    return helper;
  }

  CommandResult Run(const std::string& command) const { return RunCommand(display_->On(command)); }

  // The ids of the viewable top-level windows whose title is title.
  std::vector<std::string> WindowsTitled(const std::string& title) const {
    std::vector<std::string> ids;
    const std::regex line("^\\s*(0x[0-9a-f]+) \"([^\"]*)\":");
    std::istringstream tree(Run("xwininfo -root -children").output);
    for (std::string text; std::getline(tree, text);) {
      std::smatch match;
      if (std::regex_search(text, match, line) && match[2] == title && Facts(match[1]).viewable)
        ids.push_back(match[1]);
    }
    return ids;
  }

  // Waits for exactly one such window that is not other; its id, or "" when none came.
  std::string WaitForWindow(const std::string& title, const std::string& other = "") const {
    std::string found;
    WaitFor([&] {
      const auto ids = WindowsTitled(title);
      if (ids.size() == 1 && ids[0] != other) found = ids[0];
      return !found.empty();
    });
    return found;
  }

  bool WaitUntilGone(const std::string& id) const {
    return WaitFor([&] { return !Facts(id).viewable; });
  }

  WindowFacts Facts(const std::string& id) const {
    const CommandResult info = Run("xwininfo -id " + id + " 2>/dev/null");
    WindowFacts facts;
    if (!info.succeeded) return facts;
    auto number = [&](const char* label) {
      const std::size_t at = info.output.find(label);
      return at == std::string::npos ? -1 : std::atoi(info.output.c_str() + at + std::strlen(label));
    };
    facts.viewable = info.output.find("Map State: IsViewable") != std::string::npos;
    facts.left = number("Absolute upper-left X:");
    facts.top = number("Absolute upper-left Y:");
    facts.width = number("Width:");
    facts.height = number("Height:");
    return facts;
  }

  std::string Property(const std::string& id, const std::string& name) const {
    return Run("xprop -id " + id + " " + name).output;
  }

  // A screenshot of the window, saved under the build folder, once drawn(picture) holds.
  std::optional<Picture> Screenshot(const std::string& id, const std::string& file,
                                    bool (*drawn)(const Picture&)) const {
    const std::string path = std::string(ZUV_GUI_SCREENSHOT_DIR) + "/" + file;
    std::optional<Picture> picture;
    WaitFor([&] {
      picture = Run("import -window " + id + " '" + path + "'").succeeded ? LoadPicture(path) : std::nullopt;
      return picture && drawn(*picture);
    });
    return picture;
  }

  void Click(const std::string& id, int x, int y) const {
    EXPECT_TRUE(
        Run("xdotool mousemove --sync --window " + id + " " + std::to_string(x) + " " + std::to_string(y) + " click 1")
            .succeeded);
  }
  void ClickInside(const std::string& id, const Area& area) const {
    Click(id, area.left + area.width / 2, area.top + area.height / 2);
  }
  void CloseBox(const std::string& id) const {
    EXPECT_TRUE(RunCommand(display_->On(std::string(ZUV_GUI_TEST_CLOSE_WINDOW) + " " + id)).succeeded);
  }

  static inline VirtualDisplay* display_ = nullptr;
  static inline std::string missing_;
  FakeOpener opener_;
};

bool FormDrawn(const Picture& picture) {
  return picture.width == kFormWidth && picture.Part(kHeading).Count(IsHeadingColour) > 0;
}

// --- The About form ---------------------------------------------------------------------

TEST_F(Windows, AboutFormShowsItsItemsOpensItsLinksAndClosesWithExitOrTheCloseBox) {
  const auto helper = StartHelper({"form", "2"});
  const std::string form = WaitForWindow(kApplicationTitle);
  ASSERT_FALSE(form.empty()) << "no window titled " << kApplicationTitle;

  // Fixed size, centred on the screen, the application title as caption.
  const WindowFacts facts = Facts(form);
  EXPECT_EQ(facts.width, kFormWidth);
  EXPECT_EQ(facts.height, kFormHeight);
  EXPECT_EQ(facts.left, (kScreenWidth - kFormWidth) / 2);
  EXPECT_EQ(facts.top, (kScreenHeight - kFormHeight) / 2);
  EXPECT_NE(Property(form, "WM_NAME").find(std::string("\"") + kApplicationTitle + "\""), std::string::npos);
  const std::string hints = Property(form, "WM_NORMAL_HINTS");
  const std::string size = std::to_string(kFormWidth) + " by " + std::to_string(kFormHeight);
  EXPECT_NE(hints.find("minimum size: " + size), std::string::npos) << hints;
  EXPECT_NE(hints.find("maximum size: " + size), std::string::npos) << hints;

  // What it shows: the heading in its colour, both links underlined, the text on white.
  const auto shown = Screenshot(form, "about_form.png", FormDrawn);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->width, kFormWidth);
  EXPECT_EQ(shown->height, kFormHeight);
  EXPECT_GT(shown->Part(kHeading).Count(IsHeadingColour), 20);
  // An underline is one unbroken dark row as wide as the text; a row of letters has gaps.
  for (const Area& link : {kWebLink, kMailLink}) {
    const Picture drawn = shown->Part(link);
    EXPECT_GT(drawn.Span(IsDark), link.width / 4) << "no text";
    EXPECT_GE(drawn.WidestRow(IsDark), drawn.Span(IsDark) * 9 / 10) << "no underline";
  }
  const Picture text = shown->Part(kTextBox);
  EXPECT_GT(text.Count(IsWhite), text.width * text.height / 2);
  EXPECT_GT(text.Count(IsDark), 200);
  EXPECT_GT(shown->Part(kExitButton).Count(IsDark), 20);

  // The links open their targets in the root folder; the form stays open.
  ClickInside(form, kWebLink);
  ClickInside(form, kMailLink);
  const auto runs = opener_.WaitForRuns(2);
  ASSERT_EQ(runs.size(), 2u);
  std::vector<std::string> targets;
  for (const auto& run : runs) {
    EXPECT_EQ(run.folder, "/");
    EXPECT_EQ(run.argumentCount, 1);
    if (!run.arguments.empty()) targets.push_back(run.arguments[0]);
  }
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(targets, (std::vector<std::string>{kWebAddress, std::string("mailto:") + kContactEmail}));
  EXPECT_TRUE(Facts(form).viewable);
  EXPECT_FALSE(helper->NextLine(0).has_value()) << "the form closed on a link click";

  // An edit in the text box, then Exit: the call returns and the window goes.
  ClickInside(form, kTextBox);
  EXPECT_TRUE(Run("xdotool type --delay 1 EDITED").succeeded);
  const auto edited = Screenshot(form, "about_form_edited.png",
                                 [](const Picture& p) { return FormDrawn(p) && p.Part(kTextBox).Count(IsDark) > 0; });
  ASSERT_TRUE(edited.has_value());
  EXPECT_NE(edited->Part(kTextBox).rgb, shown->Part(kTextBox).rgb) << "the edit did not reach the text box";
  ClickInside(form, kExitButton);
  EXPECT_EQ(helper->NextLine(), "form closed");
  EXPECT_TRUE(WaitUntilGone(form));

  // The next call builds the form anew: the same caption, the edit gone.
  const std::string again = WaitForWindow(kApplicationTitle, form);
  ASSERT_FALSE(again.empty());
  const auto shownAgain = Screenshot(again, "about_form_again.png", FormDrawn);
  ASSERT_TRUE(shownAgain.has_value());
  EXPECT_EQ(shownAgain->Part(kTextBox).rgb, shown->Part(kTextBox).rgb) << "the text box kept an edit";

  // The close box ends it as well.
  CloseBox(again);
  EXPECT_EQ(helper->NextLine(), "form closed");
  EXPECT_EQ(helper->ExitStatus(), 0);
}

// --- Message boxes ----------------------------------------------------------------------

enum class Closing { OkButton, EnterKey, CloseBox };
struct ClosingCase {
  const char* name;
  Closing how;
  friend void PrintTo(const ClosingCase& tested, std::ostream* out) { *out << tested.name; }
};

class MessageBoxes : public Windows, public ::testing::WithParamInterface<ClosingCase> {};

constexpr char kMessage[] = "error locating the interface1 function ";

bool MessageDrawn(const Picture& picture) { return picture.width > 0 && picture.Count(IsDark) > 20; }

TEST_P(MessageBoxes, ShowTheTextWithTheTitleAndClose) {
  const auto helper = StartHelper({"message", kMessage});
  const std::string box = WaitForWindow(kApplicationTitle);
  ASSERT_FALSE(box.empty()) << "no window titled " << kApplicationTitle;
  const WindowFacts facts = Facts(box);
  EXPECT_EQ(facts.left, (kScreenWidth - facts.width) / 2);
  EXPECT_EQ(facts.top, (kScreenHeight - facts.height) / 2);
  EXPECT_NE(Property(box, "WM_NAME").find(std::string("\"") + kApplicationTitle + "\""), std::string::npos);
  const auto shown = Screenshot(box, "message_box.png", MessageDrawn);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->width, facts.width);
  EXPECT_EQ(shown->height, facts.height);
  EXPECT_LT(shown->FirstColumn(IsDark), 24) << "the text does not start at the left margin: an icon?";

  switch (GetParam().how) {
    case Closing::OkButton:  // centred at the bottom
      Click(box, facts.width / 2, facts.height - 12 - 23 / 2);
      break;
    case Closing::EnterKey:
      Click(box, 4, 4);
      EXPECT_TRUE(Run("xdotool key Return").succeeded);
      break;
    case Closing::CloseBox: CloseBox(box); break;
  }
  EXPECT_EQ(helper->NextLine(), "message closed");
  EXPECT_TRUE(WaitUntilGone(box));
  EXPECT_EQ(helper->ExitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(Gui, MessageBoxes,
                         ::testing::Values(ClosingCase{"OkButton", Closing::OkButton},
                                           ClosingCase{"EnterKey", Closing::EnterKey},
                                           ClosingCase{"CloseBox", Closing::CloseBox}),
                         CaseName());

}  // namespace
}  // namespace zuv::test
