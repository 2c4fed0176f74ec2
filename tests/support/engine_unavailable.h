// Error 5001, the engine that cannot be prepared, as every suite that reaches the engine
// host expects it: the number and the whole description with the contact address.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "zuv/build_settings.h"
#include "zuv/control_error.h"

namespace zuv::testing {

// Runs action and expects it to raise ControlError 5001 with its whole description.
inline void ExpectEngineUnavailable(const std::function<void()>& action) {
  try {
    action();
    ADD_FAILURE() << "no error raised";
  } catch (const zuv::ControlError& error) {
    EXPECT_EQ(error.Number(), 5001);
    EXPECT_EQ(error.Description(),
              std::string("Unexpected error , please contact the developer ") + zuv::kContactEmail);
  }
}

// The same, and answers the reason the error gives ("(no error)" when there was none).
inline std::string ReasonOfError5001(const std::function<void()>& action) {
  std::string reason = "(no error)";
  ExpectEngineUnavailable([&] {
    try {
      action();
    } catch (const zuv::ControlError& error) {
      reason = error.Reason();
      throw;
    }
  });
  return reason;
}

}  // namespace zuv::testing
