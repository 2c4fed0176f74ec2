// The About form's label texts, with the build's addresses, fit their labels in the faces
// and sizes the FLTK window draws them in: each on one line, as wide and as tall as the
// label at most. The items are taken exactly as the window library gets them, and the
// texts measured with the toolkit on a virtual display of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/about_form.h"
#include "platform/modal_form.h"
#include "platform/posix/gui/form_items.h"
#include "tests/gui/gui_test_support.h"
#include "tests/gui/toolkit_text.h"
#include "tests/gui/virtual_display.h"
#include "zuv/build_settings.h"

// Under LeakSanitizer: the font matching library keeps its caches until the process ends.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libX11.so\nleak:libXft.so\n";
}

namespace zuv::test {
namespace {

TEST(AboutFormLabels, EachTextFitsItsLabelOnOneLineInTheFormWindowFont) {
  if (!HaveTool("Xvfb")) GTEST_SKIP() << "not installed: Xvfb";
  const VirtualDisplay display;
  ASSERT_TRUE(display.Ready()) << "Xvfb did not start";
  const ScopedVariable variable("DISPLAY", display.Name());
  ASSERT_TRUE(OpenToolkitDisplay()) << "cannot connect to " << display.Name();

  const platform::FormDescription form = control::Form1(kApplicationTitle, kWebAddress, kContactEmail);
  const std::vector<zuv_gui_item> items = platform::gui::WindowItems(form);
  for (const zuv_gui_item& item : items) {
    if (item.kind != ZUV_GUI_LABEL && item.kind != ZUV_GUI_LINK) continue;
    SCOPED_TRACE(std::string("\"") + item.text + "\"");
    const TextMeasure measure = MeasureItemText(item);
    EXPECT_LE(measure.width, item.width) << "the text is wider than its label";
    EXPECT_LE(measure.lineHeight, item.height) << "the text is taller than its label";
    EXPECT_EQ(measure.wrappedHeight, measure.lineHeight) << "the text wraps onto a second line";
  }
  CloseToolkitDisplay();
}

}  // namespace
}  // namespace zuv::test
