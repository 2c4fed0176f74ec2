// Without a display, message boxes and forms go to standard error and return at once.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "control/about_form.h"
#include "platform/message_box.h"
#include "platform/modal_form.h"
#include "tests/gui/gui_test_support.h"

namespace zuv::test {
namespace {

// Sends file descriptor 2 to a temporary file until Text() is called.
class StandardErrorCapture {
 public:
  // The copy of descriptor 2 is taken in the initializer, before dup2 replaces it, and the flush
  // sends text already buffered to the old target. If no temporary file could be made, standard
  // error stays where it was and Text() returns an empty string.
  StandardErrorCapture() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO)) {
    std::fflush(stderr);
    if (file_) dup2(fileno(file_), STDERR_FILENO);
  }
  // Puts standard error back even when a test ends without calling Text().
  ~StandardErrorCapture() {
    Restore();
    if (file_) std::fclose(file_);
  }
  // A copy would close the same file and the same saved descriptor a second time.
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

  // The redirected descriptor shares its file position with file_, so after the writes it stands
  // at the end and the rewind is needed to read from the start. A second call returns the same
  // text, since the capture has already ended.
  std::string Text() {
    Restore();
    std::string text;
    if (!file_) return text;
    std::rewind(file_);
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, got);
    return text;
  }

 private:
  void Restore() {
    // Negative once restored, so the destructor's call after Text() does nothing.
    if (saved_ < 0) return;
    // Must come before dup2, or text still buffered would miss the file and go to the restored
    // descriptor.
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_;
};

struct NoDisplay {
  const char* name;
  std::optional<std::string> display;  // DISPLAY; WAYLAND_DISPLAY is always unset
  friend void PrintTo(const NoDisplay& tested, std::ostream* out) { *out << tested.name; }
};

// The variables are members, so they are set before the test body runs.
class WithoutDisplay : public ::testing::TestWithParam<NoDisplay> {
 protected:
  ScopedVariable display_{"DISPLAY", GetParam().display};
  ScopedVariable wayland_{"WAYLAND_DISPLAY", std::nullopt};
};

struct MessageCase {
  std::string text, line;
};

TEST_P(WithoutDisplay, MessageBoxIsOneLineOnStandardError) {
  // In the last case "\r\n" gives one blank, as do the lone "\n" and the lone "\r".
  const MessageCase cases[] = {
      {"error loading the dll", "ZUVStringCompress 1.3: error loading the dll\n"},
      // The trailing blank is part of the text.
      {"error locating the interface1 function ", "ZUVStringCompress 1.3: error locating the interface1 function \n"},
      {"first\r\nsecond\nthird\rfourth", "ZUVStringCompress 1.3: first second third fourth\n"},
  };
  for (const MessageCase& c : cases) {
    StandardErrorCapture capture;
    platform::ShowMessageBox("ZUVStringCompress 1.3", c.text);
    EXPECT_EQ(capture.Text(), c.line);
  }
}

TEST_P(WithoutDisplay, FormWritesItsTextsToStandardError) {
  StandardErrorCapture capture;
  platform::ShowModalForm(control::Form1("ZUVStringCompress 1.3", "https://zuv.example/", "help@zuv.example"));
  EXPECT_EQ(capture.Text(),
            "ZUVStringCompress 1.3\n"
            "ZUV Software\n"
            "https://zuv.example/\n"
            "help@zuv.example <mailto:help@zuv.example>\n"
            "ActiveX OCX to compress strings or array of bytes , the compression method is the same used in gzip , "
            "zlib and zip files , the speed execution is lightning fast and the control very easy to use , any "
            "error is reported in an event\n");
}

// Two tests over three values make six cases.
INSTANTIATE_TEST_SUITE_P(Gui, WithoutDisplay,
                         ::testing::Values(NoDisplay{"Unset", std::nullopt}, NoDisplay{"Empty", ""},
                                           // Named, but no server: the window library loads and
                                           // finds no display, without ending the process.
                                           NoDisplay{"Unreachable", ":54321"}),
                         CaseName());

}  // namespace
}  // namespace zuv::test
