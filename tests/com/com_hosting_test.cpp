// The control on a form: Wine's ATL container creates it by ProgID and activates it in
// place, where it makes its own child window of the fixed size.
#include "tests/com/com_client_support.h"

namespace zuv::com_test {
namespace {

using AtlAxWinInitFunction = BOOL(WINAPI*)();
using AtlAxGetControlFunction = HRESULT(WINAPI*)(HWND, IUnknown**);

template <typename Function>
Function Export(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Wine's ATL, loaded and initialised once: its window classes stay registered for the
// process, so the library must stay too until the process ends.
class AtlLibrary {
 public:
  AtlLibrary() : module_(LoadLibraryW(L"atl.dll")) {
    if (!module_) return;
    auto init = Export<AtlAxWinInitFunction>(module_, "AtlAxWinInit");
    getControl = Export<AtlAxGetControlFunction>(module_, "AtlAxGetControl");
    ready = init && getControl && init();
  }
  AtlLibrary(const AtlLibrary&) = delete;
  AtlLibrary& operator=(const AtlLibrary&) = delete;
  ~AtlLibrary() {
    if (module_) FreeLibrary(module_);
  }

  bool ready = false;
  AtlAxGetControlFunction getControl = nullptr;

 private:
  HMODULE module_;
};

class HostingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    initialized_ = true;
    static AtlLibrary atl;
    ASSERT_TRUE(atl.ready) << "atl.dll is missing or AtlAxWinInit failed";
    getControl = atl.getControl;
    form =
        CreateWindowExW(0, L"STATIC", L"form", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    if (form) DestroyWindow(form);
    if (initialized_) CoUninitialize();
  }

  HWND form = nullptr;
  AtlAxGetControlFunction getControl = nullptr;

 private:
  bool initialized_ = false;
};

TEST_F(HostingTest, ContainerActivatesTheControlInItsOwnWindowOfFixedSize) {
  HWND site = CreateWindowExW(0, L"AtlAxWin", kProgId, WS_CHILD | WS_VISIBLE, 10, 10, 200, 150, form, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(site, nullptr);
  Ptr<IUnknown> unknown;
  ASSERT_EQ(getControl(site, unknown.Out()), S_OK);
  Ptr<_ZUVStringCompress> control;
  ASSERT_EQ(unknown->QueryInterface(IID__ZUVStringCompress, control.OutVoid()), S_OK);
  Bstr name;
  EXPECT_EQ(control->ControlName(name.Address()), S_OK);
  EXPECT_EQ(name.Text(), ZUV_TEST_APPLICATION_TITLE);

  Ptr<IOleInPlaceObject> inPlace;
  ASSERT_EQ(unknown->QueryInterface(IID_IOleInPlaceObject, inPlace.OutVoid()), S_OK);
  HWND window = nullptr;
  ASSERT_EQ(inPlace->GetWindow(&window), S_OK);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetParent(window), site);
  // 560 x 560 twips in pixels of the screen, whatever the site's size.
  HDC screen = GetDC(nullptr);
  const int width = MulDiv(560, GetDeviceCaps(screen, LOGPIXELSX), 1440);
  const int height = MulDiv(560, GetDeviceCaps(screen, LOGPIXELSY), 1440);
  ReleaseDC(nullptr, screen);
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right - client.left, width);
  EXPECT_EQ(client.bottom - client.top, height);

  Ptr<IOleObject> ole;
  ASSERT_EQ(unknown->QueryInterface(IID_IOleObject, ole.OutVoid()), S_OK);
  SIZEL extent{};
  ASSERT_EQ(ole->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
  EXPECT_EQ(extent.cx, 988);
  EXPECT_EQ(extent.cy, 988);

  // The container closes the control with its window; the control's window goes too.
  DestroyWindow(site);
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
}  // namespace zuv::com_test
