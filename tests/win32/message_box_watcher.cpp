#include "tests/win32/message_box_watcher.h"

#include <chrono>
#include <utility>

namespace zuv::win32_test {
namespace {

constexpr char kDialogClass[] = "#32770";
// The id a message box gives its text (a static control).
constexpr int kMessageTextId = 0xFFFF;
constexpr std::chrono::milliseconds kPollInterval{10};
// Reading a window's text is a message to the thread that shows it; that thread sits in
// the box's modal loop and answers at once, but no read may wait for long.
constexpr UINT kTextReadTimeoutMilliseconds = 1000;

std::string TextOf(HWND window) {
  if (!window) return {};
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kTextReadTimeoutMilliseconds, &length)) {
    return {};
  }
  std::string text(length + 1, '\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                           kTextReadTimeoutMilliseconds, &copied)) {
    return {};
  }
  text.resize(copied);
  return text;
}

// The first static control with a text, for boxes that do not number their text 0xFFFF.
HWND FirstStaticWithText(HWND box) {
  for (HWND child = FindWindowExA(box, nullptr, "Static", nullptr); child;
       child = FindWindowExA(box, child, "Static", nullptr)) {
    if (GetWindowTextLengthA(child) > 0) return child;
  }
  return nullptr;
}

std::string MessageTextOf(HWND box) {
  const std::string text = TextOf(GetDlgItem(box, kMessageTextId));
  return text.empty() ? TextOf(FirstStaticWithText(box)) : text;
}

}  // namespace

MessageBoxWatcher::MessageBoxWatcher(std::string caption)
    : caption_(std::move(caption)), thread_([this](const std::stop_token& stop) { Watch(stop); }) {}

MessageBoxWatcher::~MessageBoxWatcher() {
  thread_.request_stop();
  thread_.join();
}

std::vector<std::string> MessageBoxWatcher::Texts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return texts_;
}

std::size_t MessageBoxWatcher::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return texts_.size();
}

std::vector<ShownBox> MessageBoxWatcher::Unexpected() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return unexpected_;
}

void MessageBoxWatcher::Watch(const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    CloseNewBoxes();
    std::this_thread::sleep_for(kPollInterval);
  }
}

// A box counts once it is shown: it gets its caption and text before that.
bool MessageBoxWatcher::IsNewBoxOfThisProcess(HWND window) const {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process == GetCurrentProcessId() && IsWindowVisible(window) && !pressed_.contains(window);
}

void MessageBoxWatcher::CloseNewBoxes() {
  std::erase_if(pressed_, [](HWND window) { return !IsWindow(window); });
  for (HWND box = FindWindowExA(nullptr, nullptr, kDialogClass, nullptr); box;
       box = FindWindowExA(nullptr, box, kDialogClass, nullptr)) {
    if (!IsNewBoxOfThisProcess(box)) continue;
    ShownBox shown{TextOf(box), MessageTextOf(box)};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (shown.caption == caption_) {
        texts_.push_back(std::move(shown.text));
      } else {
        unexpected_.push_back(std::move(shown));
      }
    }
    // Recorded before it closes: when the box's caller goes on, its text is here.
    pressed_.insert(box);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
}

}  // namespace zuv::win32_test
