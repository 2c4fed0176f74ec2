// About through the vtable and through IDispatch: it shows the About box modally (a box
// captioned with the application title, closed here by a watcher) and returns Empty.
#include "com_client_support.h"
#include "message_box_watcher.h"

namespace zuv::com_test {
namespace {

constexpr char kDescriptionStart[] = "ActiveX OCX to compress strings or array of bytes";

class AboutTest : public ControlTest {
 protected:
  // Each About shows one box with the title as caption and the form's description.
  void ExpectOneAboutBox() {
    ASSERT_EQ(boxes_.Count(), shown_ + 1) << "no About box was shown";
    EXPECT_NE(boxes_.Texts().back().find(kDescriptionStart), std::string::npos) << boxes_.Texts().back();
    EXPECT_TRUE(boxes_.Unexpected().empty());
    shown_ = boxes_.Count();
  }

 private:
  win32_test::MessageBoxWatcher boxes_{ZUV_TEST_APPLICATION_TITLE_ANSI};
  std::size_t shown_ = 0;
};

TEST_F(AboutTest, ShowsTheBoxAndReturnsEmptyThroughBothInterfaces) {
  Variant result;
  V_VT(result.Address()) = VT_I4;
  ASSERT_EQ(control->About(result.Address()), S_OK);
  EXPECT_EQ(V_VT(result.Address()), VT_EMPTY);
  ExpectOneAboutBox();

  Ptr<IDispatch> dispatch;
  ASSERT_EQ(control->QueryInterface(IID_IDispatch, dispatch.OutVoid()), S_OK);
  Variant invoked;
  ASSERT_EQ(InvokeByName(*dispatch.Get(), L"About", {}, invoked.Address()), S_OK);
  EXPECT_EQ(V_VT(invoked.Address()), VT_EMPTY);
  ExpectOneAboutBox();
}

}  // namespace
}  // namespace zuv::com_test
