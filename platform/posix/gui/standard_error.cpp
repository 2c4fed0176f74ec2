/*
 * Writes a whole string to standard error, carrying on after partial writes and signal
 * interruptions and giving up silently on other failures.
 */
#include "platform/posix/gui/standard_error.h"

#include <unistd.h>

#include <cerrno>

namespace platform::gui {

void WriteToStandardError(const std::string& text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t written = write(STDERR_FILENO, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace platform::gui
