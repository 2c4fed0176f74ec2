// The program's standard input and output for a part of it that reads and writes files
// by path only (the engine's file jobs): each is passed through a pipe whose other end a
// path names, and Pump moves the bytes between the pipes and the standard streams. That
// works whatever the streams are (a file opened for appending, a socket, a terminal),
// where opening the stream's own path again would not. Standard output that opened again
// by its path is the very same stream (a pipe, the null device) may be given to the writer
// instead, sparing the second pipe's copy. POSIX: posix/tool/stream_relay.cpp.
//
// One thread drives a relay: it calls Pump while the reader and writer work on another.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

class StandardStreamRelay {
 public:
  StandardStreamRelay() = default;
  ~StandardStreamRelay();
  StandardStreamRelay(const StandardStreamRelay&) = delete;
  StandardStreamRelay& operator=(const StandardStreamRelay&) = delete;

  // How the writer of OutputPath reaches standard output.
  enum class OutputRoute {
    Relayed,  // always through the pipe, so that OutputBytes counts every byte
    // Standard output's own path when it is a pipe (one that pipe() made: a named pipe
    // would wait for a reader) or the null device, else through the pipe. A file would
    // be opened again at its start, over what it holds; a terminal or another device may
    // act differently when opened again; a socket cannot be.
    DirectWherePossible,
  };

  // Makes the pipe from standard input, the way to standard output, or both.
  std::error_code Open(bool fromStandardInput, bool toStandardOutput, OutputRoute route = OutputRoute::Relayed);

  // The path whose reader gets standard input, and the one whose writer writes standard
  // output (empty when there is none).
  const std::string& InputPath() const { return inputPath_; }
  const std::string& OutputPath() const { return outputPath_; }

  // Reads standard input ahead until count bytes are held or it ends, and answers the
  // bytes held; they are passed on all the same.
  std::span<const std::uint8_t> Peek(std::size_t count, std::error_code& error);

  // Waits at most timeout for a stream to be ready, then moves what is. After a read
  // error the input pipe is ended (its reader sees the end of the data); after a write
  // error what comes for standard output is dropped. Either answers its error once.
  std::error_code Pump(std::chrono::milliseconds timeout);

  // Once the writer of OutputPath has closed it: writes out what the pipe still holds.
  std::error_code Finish();

  std::uint64_t InputBytes() const { return inputBytes_; }  // read from standard input
  // Written to standard output through the pipe (none when OutputDirect).
  std::uint64_t OutputBytes() const { return outputBytes_; }
  bool OutputFailed() const { return outputFailed_; }

  // True when OutputPath is standard output's own: Pump and Finish leave it to the writer.
  bool OutputDirect() const { return outputDirect_; }
  // Once the writer of a direct OutputPath could not write: the system's reason a write
  // to standard output fails now (EPIPE when the pipe's reader has gone), EIO when it
  // tells none.
  std::error_code DirectOutputError() const;

 private:
  // Bytes read and not yet passed on.
  struct Held {
    std::vector<std::uint8_t> bytes;
    std::size_t start = 0;
    std::size_t Size() const { return bytes.size() - start; }
    void Drop(std::size_t count);
  };

  std::error_code ReadStandardInput();
  std::error_code FeedInputPipe();
  std::error_code ReadOutputPipe(bool& empty);
  std::error_code WriteStandardOutput();
  void EndInputPipeWhenDone();

  int inputPipe_[2] = {-1, -1};   // [0] opened by path by the reader, [1] fed by Pump
  int outputPipe_[2] = {-1, -1};  // [1] opened by path by the writer, [0] drained by Pump
  std::string inputPath_;
  std::string outputPath_;
  Held input_;
  Held output_;
  bool inputEnded_ = false;
  bool outputFailed_ = false;
  bool outputDirect_ = false;
  std::uint64_t inputBytes_ = 0;
  std::uint64_t outputBytes_ = 0;
};

}  // namespace platform
