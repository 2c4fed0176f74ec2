// The About form as a real modal dialog: shown on a thread of its own, found by its
// caption, measured against the form's twips (15 a pixel), photographed on the X server
// that Wine draws on, and closed with Exit.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>

#include "control/about_form.h"
#include "platform/win32/form_dialog.h"
#include "tests/support/wait_for.h"
#include "tests/win32/about_dialog_window.h"
#include "tests/win32/owned_handle.h"
#include "tests/win32/program_folder.h"
#include "tests/win32/shown_form.h"

namespace zuv::win32_test {
namespace {

constexpr char kTitle[] = "About dialog test 1.0";
constexpr char kWeb[] = "http://www.example.com/zuv";
constexpr char kMail[] = "zuv@example.com";

// The About form of the tests, with the link's target given.
platform::FormDescription TestAboutForm(const std::string& webAddress = kWeb) {
  return control::Form1(kTitle, webAddress, kMail);
}

// The controls' ids, as the platform layer numbers the form's items.
int IdOf(const char* name) { return platform::FormControlId(TestAboutForm(), name); }
const int kLabel1Id = IdOf("Label1");
const int kLabel2Id = IdOf("Label2");
const int kLabel4Id = IdOf("Label4");
const int kText1Id = IdOf("Text1");
const int kCommand1Id = IdOf("Command1");

// The form's twips in pixels: client area 4905 x 4005 twips.
constexpr int kClientWidth = 327;
constexpr int kClientHeight = 267;

struct ExpectedControl {
  int id;
  const char* name;
  int left, top, width, height;
  std::string text;
};

const ExpectedControl kControls[] = {
    {kLabel1Id, "Label1", 32, 16, 257, 25, "ZUV Software"},
    {kLabel2Id, "Label2", 96, 48, 169, 17, kWeb},
    {kLabel4Id, "Label4", 96, 64, 153, 17, kMail},
    {kText1Id, "Text1", 32, 112, 257, 81, control::kAboutDescription},
    {kCommand1Id, "Command1", 200, 216, 89, 25, "Exit"},
};

// The control's rectangle in the dialog's client coordinates.
RECT PlaceOf(HWND dialog, HWND control) {
  RECT place{};
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  return place;
}

LOGFONTA FontOf(HWND control) {
  DWORD_PTR font = 0;
  SendMessageTimeoutA(control, WM_GETFONT, 0, 0, SMTO_ABORTIFHUNG, 1000, &font);
  LOGFONTA description{};
  if (font) GetObjectA(reinterpret_cast<HFONT>(font), sizeof description, &description);
  return description;
}

int ScreenDotsPerInch() {
  HDC screen = GetDC(nullptr);
  const int dots = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dots;
}

std::string FileText(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs a shell script on the machine Wine runs on, in this program's folder, and waits for
// it: its exit status, or -1 when it cannot be started or does not finish. Wine starts a
// Unix program without a process handle to wait on, so the script reports its end in a file.
int RunUnixScript(const std::string& script) {
  constexpr char kStatusFile[] = "about_dialog_status.txt";
  DeleteFileA(kStatusFile);
  const std::string status = kStatusFile;
  std::string commandLine =
      "/bin/sh -c \"(" + script + "); echo $? > " + status + ".part && mv " + status + ".part " + status + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return -1;
  }
  const OwnedHandle processHandle(process.hProcess);
  const OwnedHandle threadHandle(process.hThread);
  if (!zuv::testing::WaitFor([&] { return GetFileAttributesA(kStatusFile) != INVALID_FILE_ATTRIBUTES; },
                             std::chrono::seconds(30), std::chrono::milliseconds(20))) {
    return -1;
  }
  return std::atoi(FileText(kStatusFile).c_str());
}

std::string Geometry(const RECT& area) {
  return std::to_string(area.right - area.left) + "x" + std::to_string(area.bottom - area.top) + "+" +
         std::to_string(area.left) + "+" + std::to_string(area.top);
}

// "#RRGGBB" as ImageMagick writes a colour.
std::string HexColour(COLORREF colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
  return text;
}

class AboutDialog : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(form_.Dialog(), nullptr) << "no dialog captioned " << kTitle << " appeared"; }

  ShownForm form_{TestAboutForm()};
};

TEST_F(AboutDialog, HasTheFormsFixedFrameClientAreaAndCaptionAndIsCentred) {
  HWND dialog = form_.Dialog();
  EXPECT_EQ(WindowTextOf(dialog), kTitle);
  RECT client{};
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, kClientWidth);
  EXPECT_EQ(client.bottom, kClientHeight);

  const LONG style = GetWindowLongA(dialog, GWL_STYLE);
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | DS_MODALFRAME), WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);

  RECT window{}, work{};
  GetWindowRect(dialog, &window);
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_LE(std::abs((window.left + window.right) - (work.left + work.right)), 1);
  EXPECT_LE(std::abs((window.top + window.bottom) - (work.top + work.bottom)), 1);
}

TEST_F(AboutDialog, PlacesEveryControlFromTheTwipsWithItsText) {
  for (const ExpectedControl& expected : kControls) {
    SCOPED_TRACE(expected.name);
    HWND control = form_.Control(expected.id);
    ASSERT_NE(control, nullptr);
    const RECT place = PlaceOf(form_.Dialog(), control);
    EXPECT_EQ(place.left, expected.left);
    EXPECT_EQ(place.top, expected.top);
    EXPECT_EQ(place.right - place.left, expected.width);
    EXPECT_EQ(place.bottom - place.top, expected.height);
    EXPECT_EQ(WindowTextOf(control), expected.text);
  }
  EXPECT_NE(GetWindowLongA(form_.Control(kText1Id), GWL_STYLE) & ES_MULTILINE, 0);
  EXPECT_EQ(GetWindowLongA(form_.Control(kLabel1Id), GWL_STYLE) & SS_TYPEMASK, SS_CENTER);
}

TEST_F(AboutDialog, GivesTheHeadingAndTheLinksTheirFonts) {
  struct ExpectedFont {
    int id;
    double points;
    bool underlined;
  };
  const ExpectedFont fonts[] = {{kLabel1Id, 13.5, false}, {kLabel2Id, 8.25, true}, {kLabel4Id, 8.25, true}};
  const int dots = ScreenDotsPerInch();
  for (const ExpectedFont& expected : fonts) {
    SCOPED_TRACE(expected.id);
    const LOGFONTA font = FontOf(form_.Control(expected.id));
    EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(font.lfHeight, -std::lround(expected.points * dots / 72));
    EXPECT_EQ(font.lfUnderline != 0, expected.underlined);
  }
}

TEST_F(AboutDialog, ExitClosesItAndTheNextShowStartsFromTheFormAgain) {
  // An edit of the text box is not kept: the next show builds the dialog anew.
  HWND text = form_.Control(kText1Id);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(text, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("typed by the user"), SMTO_ABORTIFHUNG, 1000,
                      &ignored);
  ASSERT_EQ(WindowTextOf(text), "typed by the user");
  PressExit(form_.Dialog());
  ASSERT_TRUE(form_.WaitForReturn()) << "Exit did not end the modal dialog";
  EXPECT_FALSE(IsWindow(form_.Dialog()));

  ShownForm again(TestAboutForm());
  ASSERT_NE(again.Dialog(), nullptr);
  EXPECT_EQ(WindowTextOf(again.Dialog()), kTitle);
  EXPECT_EQ(WindowTextOf(again.Control(kText1Id)), control::kAboutDescription);
  PressExit(again.Dialog());
  EXPECT_TRUE(again.WaitForReturn());
}

TEST_F(AboutDialog, EscapeAndTheCloseBoxEndItToo) {
  PostMessageA(form_.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(form_.WaitForReturn()) << "the close box did not end the modal dialog";

  ShownForm again(TestAboutForm());
  ASSERT_NE(again.Dialog(), nullptr);
  PostMessageA(again.Dialog(), WM_COMMAND, IDCANCEL, 0);  // what Esc sends
  EXPECT_TRUE(again.WaitForReturn()) << "Esc did not end the modal dialog";
}

// The screen as the X server shows it: the dialog's rectangle is drawn (not one flat
// colour) and the heading is written in the desktop background colour.
TEST_F(AboutDialog, IsDrawnOnTheScreen) {
  const char* display = std::getenv("DISPLAY");
  if (!display || GetFileAttributesA("Z:\\usr\\bin\\import") == INVALID_FILE_ATTRIBUTES ||
      GetFileAttributesA("Z:\\usr\\bin\\identify") == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no X display or no ImageMagick for a screenshot";
  }
  RECT window{};
  GetWindowRect(form_.Dialog(), &window);
  RECT heading = PlaceOf(nullptr, form_.Control(kLabel1Id));  // screen coordinates
  const std::string headingColour = HexColour(GetSysColor(COLOR_BACKGROUND));
  const std::string windowSize =
      std::to_string(window.right - window.left) + " " + std::to_string(window.bottom - window.top);

  std::string region, headingColours;
  // The window is drawn by its own thread: a picture taken too early may not show it yet.
  for (int attempt = 0; attempt < 20; ++attempt) {
    RedrawWindow(form_.Dialog(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string script = std::string("/usr/bin/import -window root -display ") + display + " about_dialog.png" +
                               " && /usr/bin/identify -format '%w %h %k' 'about_dialog.png[" + Geometry(window) +
                               "]' > about_dialog_region.txt" + " && /usr/bin/convert 'about_dialog.png[" +
                               Geometry(heading) + "]' -unique-colors txt:- > about_dialog_heading.txt";
    ASSERT_EQ(RunUnixScript(script), 0);
    region = FileText("about_dialog_region.txt");
    headingColours = FileText("about_dialog_heading.txt");
    if (headingColours.find(headingColour) != std::string::npos) break;
  }
  std::istringstream fields(region);
  std::string width, height;
  long colours = 0;
  fields >> width >> height >> colours;
  EXPECT_EQ(width + " " + height, windowSize) << region;
  EXPECT_GE(colours, 4) << "the dialog's rectangle is nearly blank: " << region;
  EXPECT_NE(headingColours.find(headingColour), std::string::npos) << headingColours;
}

// A click on a link hands its target to the system's program for it, started in "C:\",
// and leaves the dialog open. The target here is a batch file that writes its folder down.
TEST(AboutDialogLink, OpensItsTargetInTheRootOfDriveCAndLeavesTheDialogOpen) {
  char folder[MAX_PATH] = {};
  ASSERT_GT(GetFullPathNameA(".", MAX_PATH, folder, nullptr), 0u);
  const std::string batch = std::string(folder) + "\\about_link.bat";
  const std::string record = std::string(folder) + "\\about_link_folder.txt";
  DeleteFileA(record.c_str());
  std::ofstream(batch, std::ios::binary) << "@cd > \"" << record << ".part\"\r\n@move \"" << record << ".part\" \""
                                         << record << "\" > nul\r\n";

  ShownForm form(TestAboutForm(batch));
  ASSERT_NE(form.Dialog(), nullptr);
  HWND link = form.Control(kLabel2Id);
  PostMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  PostMessageA(link, WM_LBUTTONUP, 0, 0);
  zuv::testing::WaitFor([&] { return GetFileAttributesA(record.c_str()) != INVALID_FILE_ATTRIBUTES; },
                        std::chrono::seconds(20), std::chrono::milliseconds(20));
  EXPECT_EQ(FileText(record.c_str()), "C:\\\r\n") << "the link's program did not run, or not in C:\\";
  EXPECT_TRUE(IsWindowVisible(form.Dialog())) << "the link closed the dialog";
  PressExit(form.Dialog());
  EXPECT_TRUE(form.WaitForReturn());
}

}  // namespace
}  // namespace zuv::win32_test
