// What the control's tests share: the engine host's test environment serving the built
// engine as the control's engine image, with a private temporary folder per test and
// counted message boxes (tests/support); a recorder of ErrorCode events; the zlib stream
// of abc; text literals as the control's Text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "control/control_services.h"
#include "tests/support/engine_image.h"
#include "tests/support/engine_unavailable.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_files.h"
#include "tests/support/text_literal.h"
#include "zuv/ZUVStringCompress.h"

namespace zuv_control_test {

using Bytes = std::vector<std::uint8_t>;
using zuv::Text;

using zuv::testing::AbcStream;
using zuv::testing::BytesOf;
using zuv::testing::EngineImage;
using zuv::testing::ExpectEngineUnavailable;
using zuv::testing::ReadFileBytes;
using zuv::testing::T;
using zuv::testing::TestEnvironment;

// A container written by hand: its header's characters, then the payload.
Bytes Container(const std::string& header, const Bytes& payload);
// The container of abc: "ZUV3,24A0126," and the stream.
Bytes AbcContainer();

struct ErrorEvent {
  std::int32_t number;
  std::string description;
  bool operator==(const ErrorEvent&) const = default;
};

// Attaches itself as the control's ErrorCode handler and keeps every event.
class EventRecorder {
 public:
  explicit EventRecorder(zuv::ZUVStringCompress& control);
  const std::vector<ErrorEvent>& Events() const { return events_; }
  void Clear() { events_.clear(); }

 private:
  std::vector<ErrorEvent> events_;
};

// Each test has a folder of its own (Folder()) that serves as the temporary folder.
class ControlTest : public zuv::testing::EnvironmentTest {
 protected:
  ControlTest() : EnvironmentTest("zuv-control-test-") {}
};

// A test's control with the real engine and its recorded events.
class OperationsTest : public ControlTest {
 protected:
  void SetUp() override;

  std::shared_ptr<TestEnvironment> environment_;
  std::unique_ptr<zuv::ZUVStringCompress> control_;
  std::unique_ptr<EventRecorder> events_;
};

}  // namespace zuv_control_test
