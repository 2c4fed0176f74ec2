#include "platform/modal_form.h"

#include <string>
#include <vector>

#include "platform/posix/gui/form_items.h"
#include "platform/posix/gui/gui_loader.h"
#include "platform/posix/gui/standard_error.h"

namespace platform {
namespace {

// Called by the window library on the form's thread; nothing may leave it as an exception.
void OpenLink(const char* target, void* context) {
  try {
    OpenWithSystemProgram(target, *static_cast<const std::string*>(context));
  } catch (...) {
  }
}

void ShowInWindow(const FormDescription& form, const gui::GuiFunctions& functions) {
  const std::vector<zuv_gui_item> items = gui::WindowItems(form);
  std::string folder = form.workingFolder;
  const zuv_gui_form window{form.caption.c_str(),
                            gui::TwipsToPixels(form.clientWidth),
                            gui::TwipsToPixels(form.clientHeight),
                            items.data(),
                            static_cast<int>(items.size()),
                            OpenLink,
                            &folder};
  functions.showForm(&window);
}

std::string WithoutLineEnd(std::string text) {
  std::erase(text, '\r');
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The caption, then each label, link and text box on its own line; a link whose target
// is not its text shows the target too.
std::string FormAsText(const FormDescription& form) {
  std::string text = form.caption + "\n";
  for (const FormItem& item : form.items) {
    if (item.kind == FormItemKind::Button) continue;
    text += WithoutLineEnd(item.text);
    if (item.kind == FormItemKind::Link && item.target != item.text) text += " <" + item.target + ">";
    text += "\n";
  }
  return text;
}

}  // namespace

void ShowModalForm(const FormDescription& form) {
  const bool shown = gui::WithDisplay([&](const gui::GuiFunctions& functions) { ShowInWindow(form, functions); });
  if (!shown) gui::WriteToStandardError(FormAsText(form));
}

}  // namespace platform
