#include "platform/common/message_line.h"

namespace platform {

std::string MessageLine(const std::string& caption, const std::string& text) {
  std::string line = caption + ": ";
  line.reserve(line.size() + text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The LF that follows adds the blank, so "a\r\nb" gives "a b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
  }
  return line + "\n";
}

}  // namespace platform
