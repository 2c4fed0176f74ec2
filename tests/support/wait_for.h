// Waiting for something another thread or process does: a condition polled until it holds
// or a limit has passed. Header-only and without GoogleTest, for the helper programs too.
#pragma once

#include <chrono>
#include <thread>

namespace zuv::testing {

// Upper bound for anything a test waits for; no test relies on it being reached.
inline constexpr std::chrono::milliseconds kWaitLimit{std::chrono::seconds(60)};
inline constexpr std::chrono::milliseconds kPollInterval{10};

// Polls condition until it holds or limit has passed; answers whether it held. The
// condition is asked once more after the limit has passed.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = kWaitLimit,
             std::chrono::milliseconds interval = kPollInterval) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

}  // namespace zuv::testing
