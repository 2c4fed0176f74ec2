// A fixture for tests that use the control with the real system services: the cache goes
// below an XDG_RUNTIME_DIR of the test's own, and the engine image is registered as the
// control library's build registers it.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/resources.h"
#include "tests/control/control_test_support.h"

namespace zuv_control_test {

class SystemServicesTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    static const Bytes image = EngineImage();
    static const bool registered =
        (platform::RegisterResource(platform::kRawDataResource, 1, image.data(), image.size()), true);
    ASSERT_TRUE(registered);
    std::filesystem::permissions(Folder(), std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    if (const char* old = getenv("XDG_RUNTIME_DIR")) oldRuntimeFolder_ = old;
    ASSERT_EQ(setenv("XDG_RUNTIME_DIR", Folder().c_str(), 1), 0);
  }

  void TearDown() override {
    if (oldRuntimeFolder_) {
      setenv("XDG_RUNTIME_DIR", oldRuntimeFolder_->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    ControlTest::TearDown();
  }

 private:
  std::optional<std::string> oldRuntimeFolder_;
};

}  // namespace zuv_control_test
