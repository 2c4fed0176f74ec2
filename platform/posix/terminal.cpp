/*
 * Maps each standard stream to its descriptor and asks the system whether it is a terminal and how
 * wide.
 */
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {
namespace {

int DescriptorOf(StandardStream stream) {
  switch (stream) {
    case StandardStream::Input: return STDIN_FILENO;
    case StandardStream::Output: return STDOUT_FILENO;
    case StandardStream::Error: return STDERR_FILENO;
  }
  // A value outside the enumeration gives -1, on which isatty and ioctl fail.
  return -1;
}

}  // namespace

bool IsTerminal(StandardStream stream) { return isatty(DescriptorOf(stream)) == 1; }

std::optional<int> TerminalColumns(StandardStream stream) {
  struct winsize size {};
  // A terminal whose size was never set can report 0 columns; that counts as unknown.
  if (ioctl(DescriptorOf(stream), TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
  return size.ws_col;
}

// POSIX streams never translate line endings.
void UseBinaryMode(StandardStream) {}

}  // namespace platform
