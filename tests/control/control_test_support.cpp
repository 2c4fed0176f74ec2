/*
 * Joins headers and payloads into containers, and gives each operations test a fresh control whose
 * error events a recorder keeps.
 */
#include "tests/control/control_test_support.h"

namespace zuv_control_test {

Bytes Container(const std::string& header, const Bytes& payload) {
  // The header is not checked against the payload, so a test can declare a false length.
  Bytes bytes = BytesOf(header);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

Bytes AbcContainer() { return Container("ZUV3,24A0126,", AbcStream()); }

EventRecorder::EventRecorder(zuv::ZUVStringCompress& control) {
  // The handler holds this recorder's address, so the recorder must stay in place while the
  // control can raise events.
  control.OnErrorCode([this](std::int32_t& number, std::string& description) {
    events_.push_back(ErrorEvent{number, description});
  });
}

void OperationsTest::SetUp() {
  ControlTest::SetUp();
  environment_ = MakeEnvironment();
  control_ = zuv::control::MakeControl({environment_});
  events_ = std::make_unique<EventRecorder>(*control_);
}

}  // namespace zuv_control_test
