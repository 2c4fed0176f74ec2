#include "platform/tool/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace platform {
namespace {

int DescriptorOf(StandardStream stream) {
  switch (stream) {
    case StandardStream::Input: return STDIN_FILENO;
    case StandardStream::Output: return STDOUT_FILENO;
    case StandardStream::Error: return STDERR_FILENO;
  }
  return -1;
}

constexpr std::array kStandardStreams = {StandardStream::Input, StandardStream::Output, StandardStream::Error};

std::array<bool, kStandardStreams.size()> closedAtStart{};

bool IsClosed(int descriptor) { return fcntl(descriptor, F_GETFD) < 0 && errno == EBADF; }

// The null device on descriptor, kept open for the program's life (and by programs it runs).
void OpenNullDeviceOn(int descriptor, StandardStream stream) {
  const int opened = open("/dev/null", stream == StandardStream::Input ? O_RDONLY : O_WRONLY);
  if (opened < 0 || opened == descriptor) return;
  dup2(opened, descriptor);
  close(opened);
}

}  // namespace

void ReserveClosedStandardStreams() {
  // In the order of their numbers: the null device opened for one takes the lowest free
  // number, which is then its own.
  for (const StandardStream stream : kStandardStreams) {
    const int descriptor = DescriptorOf(stream);
    bool& closed = closedAtStart[static_cast<std::size_t>(stream)];
    closed = IsClosed(descriptor);
    if (closed) OpenNullDeviceOn(descriptor, stream);
  }
}

bool WasClosedAtStart(StandardStream stream) { return closedAtStart[static_cast<std::size_t>(stream)]; }

bool IsTerminal(StandardStream stream) { return isatty(DescriptorOf(stream)) == 1; }

bool IsSameTerminal(StandardStream first, StandardStream second) {
  if (!IsTerminal(first) || !IsTerminal(second)) return false;
  struct stat firstStatus {};
  struct stat secondStatus {};
  if (fstat(DescriptorOf(first), &firstStatus) != 0 || fstat(DescriptorOf(second), &secondStatus) != 0) return false;
  return firstStatus.st_rdev == secondStatus.st_rdev;
}

bool IsFileOfStream(const std::string& path, StandardStream stream) {
  struct stat named {};
  struct stat connected {};
  return stat(path.c_str(), &named) == 0 && fstat(DescriptorOf(stream), &connected) == 0 &&
         named.st_dev == connected.st_dev && named.st_ino == connected.st_ino;
}

std::optional<int> TerminalColumns(StandardStream stream) {
  struct winsize size {};
  if (ioctl(DescriptorOf(stream), TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
  return size.ws_col;
}

// POSIX streams never translate line endings.
void UseBinaryMode(StandardStream) {}

}  // namespace platform
