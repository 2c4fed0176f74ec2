// A pipe whose ends close when it goes, for tests that talk to processes they start.
#pragma once

#include <unistd.h>

namespace zuv::testing {

class Pipe {
 public:
  Pipe() {
    if (pipe(ends_) != 0) ends_[0] = ends_[1] = -1;
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  // -1 when the pipe could not be made.
  int Read() const { return ends_[0]; }
  int Write() const { return ends_[1]; }
  void CloseRead() { CloseEnd(0); }
  void CloseWrite() { CloseEnd(1); }

 private:
  void CloseEnd(int end) {
    if (ends_[end] >= 0) close(ends_[end]);
    ends_[end] = -1;
  }
  int ends_[2];
};

}  // namespace zuv::testing
