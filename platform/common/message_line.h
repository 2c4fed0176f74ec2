// The line a message box writes to standard error when it cannot be shown.
#pragma once

#include <string>

namespace platform {

// "<caption>: <text>" and a line feed, each line break of text (CR LF, CR or LF) one blank.
std::string MessageLine(const std::string& caption, const std::string& text);

}  // namespace platform
