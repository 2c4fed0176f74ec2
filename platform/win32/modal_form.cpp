// The form on Windows, for now as a modal message box with the form's texts; links are
// opened with ShellExecuteA.
#include "platform/modal_form.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/message_box.h"

namespace platform {

void ShowModalForm(const FormDescription& form) {
  std::string text;
  for (const FormItem& item : form.items) {
    if (item.kind == FormItemKind::Button) continue;
    text += item.text;
    if (text.empty() || text.back() != '\n') text += "\r\n";
  }
  ShowMessageBox(form.caption, text);
}

void OpenWithSystemProgram(const std::string& target, const std::string& folder) {
  ShellExecuteA(nullptr, "open", target.c_str(), "", folder.c_str(), SW_SHOWNORMAL);
}

}  // namespace platform
