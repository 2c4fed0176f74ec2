// About through the vtable and through IDispatch: it shows the About dialog modally
// (captioned with the application title, closed here with its Exit button) and returns
// Empty once the dialog is gone.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/com/com_client_support.h"
#include "tests/win32/about_dialog_window.h"

namespace zuv::com_test {
namespace {

constexpr char kDescriptionStart[] = "ActiveX OCX to compress strings or array of bytes";

// Waits on a thread of its own for the About dialog of this process, records its text box,
// and presses Exit: About blocks the test's thread until then.
class AboutDialogCloser {
 public:
  AboutDialogCloser()
      : thread_([this] {
          HWND dialog = win32_test::WaitForAboutDialog(ZUV_TEST_APPLICATION_TITLE_ANSI, std::chrono::seconds(10));
          if (!dialog) return;
          text_ = win32_test::WindowTextOf(win32_test::TextBoxOf(dialog));
          found_ = true;
          win32_test::PressExit(dialog);
        }) {}
  ~AboutDialogCloser() {
    if (thread_.joinable()) thread_.join();
  }
  AboutDialogCloser(const AboutDialogCloser&) = delete;
  AboutDialogCloser& operator=(const AboutDialogCloser&) = delete;

  // Whether the dialog was found and closed, and the text its text box showed.
  bool Closed() {
    thread_.join();
    return found_;
  }
  const std::string& Text() const { return text_; }

 private:
  std::atomic<bool> found_{false};
  std::string text_;
  std::thread thread_;  // last: it starts once everything above exists
};

class AboutTest : public ControlTest {};

TEST_F(AboutTest, ShowsTheDialogAndReturnsEmptyThroughBothInterfaces) {
  {
    AboutDialogCloser closer;
    Variant result;
    V_VT(result.Address()) = VT_I4;
    ASSERT_EQ(control->About(result.Address()), S_OK);
    EXPECT_EQ(V_VT(result.Address()), VT_EMPTY);
    ASSERT_TRUE(closer.Closed()) << "no About dialog was shown";
    EXPECT_EQ(closer.Text().rfind(kDescriptionStart, 0), 0u) << closer.Text();
  }

  AboutDialogCloser closer;
  Ptr<IDispatch> dispatch;
  ASSERT_EQ(control->QueryInterface(IID_IDispatch, dispatch.OutVoid()), S_OK);
  Variant invoked;
  ASSERT_EQ(InvokeByName(*dispatch.Get(), L"About", {}, invoked.Address()), S_OK);
  EXPECT_EQ(V_VT(invoked.Address()), VT_EMPTY);
  ASSERT_TRUE(closer.Closed()) << "no About dialog was shown";
  EXPECT_EQ(closer.Text().rfind(kDescriptionStart, 0), 0u) << closer.Text();
}

}  // namespace
}  // namespace zuv::com_test
