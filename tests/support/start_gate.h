// Lets a group of threads start together. A spin on an atomic counter rather than
// std::latch: with mingw-w64's libstdc++ (no futex) a latch's waiter can miss its wake-up
// and wait forever.
#pragma once

#include <atomic>
#include <thread>

namespace zuv::testing {

class StartGate {
 public:
  explicit StartGate(int threads) : waiting_(threads) {}

  void ArriveAndWait() {
    waiting_.fetch_sub(1);
    while (waiting_.load() > 0) std::this_thread::yield();
  }

 private:
  std::atomic<int> waiting_;
};

}  // namespace zuv::testing
