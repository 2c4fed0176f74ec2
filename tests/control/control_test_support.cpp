#include "control_test_support.h"

#include <cstring>

#include "platform/file_system.h"
#include "platform/resources.h"
#include "text_conversion.h"
#include "zuv/build_settings.h"
#include "zuv/control_error.h"

namespace zuv_control_test {

std::optional<Bytes> TestEnvironment::FindOwnResource(std::uint16_t type, std::uint16_t id) {
  if (type == platform::kRawDataResource && id == 1) return image_;
  return std::nullopt;
}

void TestEnvironment::ShowMessageBox(const std::string& caption, const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.emplace_back(caption, text);
  }
  ++messageCount_;
}

std::vector<std::pair<std::string, std::string>> TestEnvironment::Messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

std::optional<std::string> TestEnvironment::GetTemporaryFolder(std::uint32_t longest) {
  if (temporaryFolder_.size() > longest) return std::nullopt;
  return temporaryFolder_;
}

EventRecorder::EventRecorder(zuv::ZUVStringCompress& control) {
  control.OnErrorCode([this](std::int32_t& number, std::string& description) {
    events_.push_back(ErrorEvent{number, description});
  });
}

std::shared_ptr<TestEnvironment> ControlTest::MakeEnvironment(Bytes image) const {
  return std::make_shared<TestEnvironment>(Folder(), std::move(image));
}

void OperationsTest::SetUp() {
  ControlTest::SetUp();
  environment_ = MakeEnvironment();
  control_ = zuv::control::MakeControl({environment_});
  events_ = std::make_unique<EventRecorder>(*control_);
}

}  // namespace zuv_control_test
