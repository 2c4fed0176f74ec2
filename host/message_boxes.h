// Message boxes of the engine host: the host application's own handler when it installed
// one, else the platform's modal box.
#pragma once

#include <functional>
#include <string>

namespace zuv::host {

using MessageHandler = std::function<void(const std::string& caption, const std::string& text)>;

void SetMessageHandler(MessageHandler handler);
void ShowHostMessage(const std::string& caption, const std::string& text);

}  // namespace zuv::host
