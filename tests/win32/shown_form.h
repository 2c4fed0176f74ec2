// A form shown as a real modal dialog, with platform::ShowModalForm on a thread of its own,
// for as long as the object lives: found by its caption, its controls by name or id, and
// whether ShowModalForm has returned.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "platform/modal_form.h"
#include "platform/win32/form_dialog.h"
#include "tests/support/wait_for.h"
#include "tests/win32/about_dialog_window.h"

namespace zuv::win32_test {

class ShownForm {
 public:
  static constexpr std::chrono::seconds kShowTimeout{10};

  explicit ShownForm(platform::FormDescription form) : form_(std::move(form)), thread_([this] { Show(); }) {
    dialog_ = WaitForAboutDialog(form_.caption, kShowTimeout);
  }
  ~ShownForm() {
    if (!returned_ && dialog_) PostMessageA(dialog_, WM_COMMAND, IDCANCEL, 0);
    thread_.join();
  }
  ShownForm(const ShownForm&) = delete;
  ShownForm& operator=(const ShownForm&) = delete;

  // Null when no dialog appeared within the show timeout.
  HWND Dialog() const { return dialog_; }
  HWND Control(int id) const { return GetDlgItem(dialog_, id); }
  HWND Control(const std::string& name) const { return Control(platform::FormControlId(form_, name)); }
  const platform::FormDescription& Form() const { return form_; }

  // Whether ShowModalForm has returned within the show timeout.
  bool WaitForReturn() const {
    return zuv::testing::WaitFor([this] { return returned_.load(); }, kShowTimeout);
  }

 private:
  void Show() {
    platform::ShowModalForm(form_);
    returned_ = true;
  }

  const platform::FormDescription form_;
  std::atomic<bool> returned_{false};
  HWND dialog_ = nullptr;
  std::thread thread_;  // last: it starts once everything above exists
};

}  // namespace zuv::win32_test
