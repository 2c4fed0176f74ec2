#include "host/message_boxes.h"

#include <mutex>

#include "platform/message_box.h"

namespace zuv::host {
namespace {

std::mutex g_mutex;
MessageHandler& Handler() {
  static MessageHandler handler;
  return handler;
}

}  // namespace

void SetMessageHandler(MessageHandler handler) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Handler() = std::move(handler);
}

void ShowHostMessage(const std::string& caption, const std::string& text) {
  MessageHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    handler = Handler();
  }
  // Called outside the lock: the box is modal and may take long.
  if (handler) {
    handler(caption, text);
  } else {
    platform::ShowMessageBox(caption, text);
  }
}

}  // namespace zuv::host
