#include "platform/tool/stream_relay.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

constexpr std::size_t kChunkSize = 65536;
// A larger pipe lets the writer hand over a whole block of its own at once.
constexpr int kPipeCapacity = 1 << 20;

std::error_code LastError() { return std::error_code(errno, std::generic_category()); }

bool Retryable(int error) { return error == EINTR || error == EAGAIN || error == EWOULDBLOCK; }

void CloseDescriptor(int& descriptor) {
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
}

// A pipe whose end that Pump uses never blocks; the other end is opened again by path.
std::error_code MakePipe(int (&ends)[2], int pumpedEnd) {
  if (pipe2(ends, O_CLOEXEC) != 0) return LastError();
#ifdef F_SETPIPE_SZ
  fcntl(ends[0], F_SETPIPE_SZ, kPipeCapacity);  // a smaller pipe works as well, only slower
#endif
  const int flags = fcntl(ends[pumpedEnd], F_GETFL);
  if (flags < 0 || fcntl(ends[pumpedEnd], F_SETFL, flags | O_NONBLOCK) != 0) return LastError();
  return {};
}

// The path that opens the same pipe as the descriptor (on Linux /dev/fd is the process's
// own descriptor table).
std::string PathOf(int descriptor) { return "/dev/fd/" + std::to_string(descriptor); }

// Whether opening the descriptor's /dev/fd path gives a writer the very stream it stands
// for, at the same place: a pipe that pipe() made (opened again, it is the same pipe, and
// unlike a named pipe it never waits for a reader), or the null device.
bool OpensAgainAsItself(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return false;
  if (S_ISFIFO(status.st_mode)) {
    struct statfs system {};
    return fstatfs(descriptor, &system) == 0 && system.f_type == PIPEFS_MAGIC;
  }
  struct stat null {};
  return S_ISCHR(status.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         null.st_rdev == status.st_rdev;
}

int WaitFor(int descriptor, short events, int timeoutMilliseconds) {
  pollfd entry{descriptor, events, 0};
  return poll(&entry, 1, timeoutMilliseconds);
}

}  // namespace

void StandardStreamRelay::Held::Drop(std::size_t count) {
  start += count;
  if (start >= bytes.size()) {
    bytes.clear();
    start = 0;
  }
}

StandardStreamRelay::~StandardStreamRelay() {
  for (int* descriptor : {&inputPipe_[0], &inputPipe_[1], &outputPipe_[0], &outputPipe_[1]}) {
    CloseDescriptor(*descriptor);
  }
}

std::error_code StandardStreamRelay::Open(bool fromStandardInput, bool toStandardOutput, OutputRoute route) {
  if (fromStandardInput) {
    if (const std::error_code error = MakePipe(inputPipe_, 1)) return error;
    inputPath_ = PathOf(inputPipe_[0]);
  }
  if (toStandardOutput && route == OutputRoute::DirectWherePossible && OpensAgainAsItself(STDOUT_FILENO)) {
    outputDirect_ = true;
    outputPath_ = PathOf(STDOUT_FILENO);
  } else if (toStandardOutput) {
    if (const std::error_code error = MakePipe(outputPipe_, 0)) return error;
    outputPath_ = PathOf(outputPipe_[1]);
  }
  return {};
}

std::error_code StandardStreamRelay::ReadStandardInput() {
  const std::size_t held = input_.bytes.size();
  input_.bytes.resize(held + kChunkSize);
  const ssize_t count = read(STDIN_FILENO, input_.bytes.data() + held, kChunkSize);
  const int error = errno;
  input_.bytes.resize(held + (count > 0 ? static_cast<std::size_t>(count) : 0));
  if (count > 0) {
    inputBytes_ += static_cast<std::uint64_t>(count);
    return {};
  }
  if (count < 0 && Retryable(error)) return {};
  inputEnded_ = true;
  return count == 0 ? std::error_code() : std::error_code(error, std::generic_category());
}

std::error_code StandardStreamRelay::FeedInputPipe() {
  const ssize_t count = write(inputPipe_[1], input_.bytes.data() + input_.start, input_.Size());
  if (count > 0) {
    input_.Drop(static_cast<std::size_t>(count));
    return {};
  }
  if (count < 0 && Retryable(errno)) return {};
  const std::error_code error = count < 0 ? LastError() : std::make_error_code(std::errc::io_error);
  input_.Drop(input_.Size());
  inputEnded_ = true;
  return error;
}

void StandardStreamRelay::EndInputPipeWhenDone() {
  // The reader sees the end of the data once no writer is left.
  if (inputEnded_ && input_.Size() == 0) CloseDescriptor(inputPipe_[1]);
}

std::error_code StandardStreamRelay::ReadOutputPipe(bool& empty) {
  std::uint8_t chunk[kChunkSize];
  const ssize_t count = read(outputPipe_[0], chunk, sizeof chunk);
  empty = count == 0 || (count < 0 && Retryable(errno));
  if (count > 0 && !outputFailed_) output_.bytes.insert(output_.bytes.end(), chunk, chunk + count);
  return count < 0 && !empty ? LastError() : std::error_code();
}

std::error_code StandardStreamRelay::WriteStandardOutput() {
  const ssize_t count = write(STDOUT_FILENO, output_.bytes.data() + output_.start, output_.Size());
  if (count > 0) {
    output_.Drop(static_cast<std::size_t>(count));
    outputBytes_ += static_cast<std::uint64_t>(count);
    return {};
  }
  if (count < 0 && Retryable(errno)) return {};
  const std::error_code error = count < 0 ? LastError() : std::make_error_code(std::errc::io_error);
  outputFailed_ = true;
  output_.Drop(output_.Size());
  return error;
}

std::error_code StandardStreamRelay::DirectOutputError() const {
  // A pipe's writer fails only once no reader is left, which poll tells as an error.
  pollfd entry{STDOUT_FILENO, POLLOUT, 0};
  const bool broken = poll(&entry, 1, 0) > 0 && (entry.revents & POLLERR) != 0;
  return std::make_error_code(broken ? std::errc::broken_pipe : std::errc::io_error);
}

std::span<const std::uint8_t> StandardStreamRelay::Peek(std::size_t count, std::error_code& error) {
  error.clear();
  while (input_.Size() < count && !inputEnded_ && !error) {
    if (WaitFor(STDIN_FILENO, POLLIN, -1) < 0 && errno != EINTR) error = LastError();
    if (!error) error = ReadStandardInput();
  }
  return std::span<const std::uint8_t>(input_.bytes).subspan(input_.start);
}

std::error_code StandardStreamRelay::Pump(std::chrono::milliseconds timeout) {
  enum class Step { ReadInput, FeedInput, ReadOutput, WriteOutput };
  pollfd entries[2];
  Step steps[2];
  nfds_t count = 0;
  auto watch = [&](int descriptor, short events, Step step) {
    entries[count] = pollfd{descriptor, events, 0};
    steps[count++] = step;
  };
  if (inputPipe_[1] >= 0) {
    if (input_.Size() > 0) {
      watch(inputPipe_[1], POLLOUT, Step::FeedInput);
    } else if (!inputEnded_) {
      watch(STDIN_FILENO, POLLIN, Step::ReadInput);
    }
  }
  if (outputPipe_[0] >= 0) {
    if (output_.Size() > 0) {
      watch(STDOUT_FILENO, POLLOUT, Step::WriteOutput);
    } else {
      watch(outputPipe_[0], POLLIN, Step::ReadOutput);
    }
  }
  if (poll(count > 0 ? entries : nullptr, count, static_cast<int>(timeout.count())) < 0 && errno != EINTR) {
    return LastError();
  }
  std::error_code first;
  for (nfds_t index = 0; index < count; ++index) {
    if (entries[index].revents == 0) continue;
    std::error_code error;
    bool empty = false;
    switch (steps[index]) {
      case Step::ReadInput: error = ReadStandardInput(); break;
      case Step::FeedInput: error = FeedInputPipe(); break;
      case Step::ReadOutput: error = ReadOutputPipe(empty); break;
      case Step::WriteOutput: error = WriteStandardOutput(); break;
    }
    if (!first) first = error;
  }
  EndInputPipeWhenDone();
  return first;
}

std::error_code StandardStreamRelay::Finish() {
  if (outputPipe_[0] < 0) return {};
  std::error_code first;
  for (;;) {
    while (output_.Size() > 0) {
      if (WaitFor(STDOUT_FILENO, POLLOUT, -1) < 0 && errno != EINTR) {
        if (!first) first = LastError();
        outputFailed_ = true;
        output_.Drop(output_.Size());
        break;
      }
      const std::error_code error = WriteStandardOutput();
      if (!first) first = error;
    }
    // The writer has closed its end, but this relay holds one too: an empty pipe answers
    // "try again", which here means everything has been read.
    bool empty = false;
    const std::error_code error = ReadOutputPipe(empty);
    if (!first) first = error;
    if (empty || error) break;
  }
  return first;
}

}  // namespace platform
