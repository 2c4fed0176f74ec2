// Closes the message boxes that this process shows, so that tests can let the real
// MessageBoxA run without anyone at the screen: a thread finds each box (a "#32770"
// window of this process), records its caption and text, and presses OK.
#pragma once

#include <windows.h>

#include <cstddef>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace zuv::win32_test {

struct ShownBox {
  std::string caption;
  std::string text;
};

class MessageBoxWatcher {
 public:
  // Boxes captioned caption are the ones the test expects; any other box of this process
  // is closed as well, and kept apart as unexpected.
  explicit MessageBoxWatcher(std::string caption);
  ~MessageBoxWatcher();  // stops the thread
  MessageBoxWatcher(const MessageBoxWatcher&) = delete;
  MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

  // The texts of the expected boxes closed so far, in order, and their number.
  std::vector<std::string> Texts() const;
  std::size_t Count() const;
  // Every box with another caption.
  std::vector<ShownBox> Unexpected() const;

 private:
  void Watch(const std::stop_token& stop);
  void CloseNewBoxes();
  bool IsNewBoxOfThisProcess(HWND window) const;

  const std::string caption_;
  mutable std::mutex mutex_;
  std::vector<std::string> texts_;
  std::vector<ShownBox> unexpected_;
  std::set<HWND> pressed_;  // boxes told to close that may not be gone yet (watcher thread only)
  std::jthread thread_;     // last: it starts once everything above exists
};

}  // namespace zuv::win32_test
