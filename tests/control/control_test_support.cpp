#include "control_test_support.h"

#include <cstring>

#include "platform/file_system.h"
#include "platform/resources.h"
#include "text_conversion.h"
#include "zuv/build_settings.h"
#include "zuv/control_error.h"

namespace zuv_control_test {
Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

Text T(std::string_view utf8) { return zuv::control::Utf8ToText(utf8); }

const Bytes& EngineImage() {
  static const Bytes image = ReadFileBytes(ZUV_TEST_ENGINE_FILE);
  return image;
}

std::optional<Bytes> TestEnvironment::ReadResource(std::uint16_t type, std::uint16_t id) {
  if (type == platform::kRawDataResource && id == 1) return image_;
  return std::nullopt;
}

void TestEnvironment::ShowMessage(const std::string& caption, const std::string& text) {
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

std::uint32_t TestEnvironment::GetTemporaryFolder(std::uint32_t length, char* buffer) {
  if (temporaryFolder_.size() > length) return 0;
  std::memcpy(buffer, temporaryFolder_.data(), temporaryFolder_.size());
  return static_cast<std::uint32_t>(temporaryFolder_.size());
}

EventRecorder::EventRecorder(zuv::ZUVStringCompress& control) {
  control.OnErrorCode([this](std::int32_t& number, std::string& description) {
    events_.push_back(ErrorEvent{number, description});
  });
}

void ExpectEngineUnavailable(const std::function<void()>& action) {
  try {
    action();
    ADD_FAILURE() << "no error raised";
  } catch (const zuv::ControlError& error) {
    EXPECT_EQ(error.Number(), 5001);
    EXPECT_EQ(error.Description(), std::string("Unexpected error , please contact the developer ") + zuv::kContactEmail);
  }
}

void ControlTest::SetUp() { folder_ = zuv::testing::MakeUniqueFolder("zuv-control-test-"); }

void ControlTest::TearDown() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string ControlTest::Folder() const { return folder_.string() + platform::PathSeparator(); }

std::shared_ptr<TestEnvironment> ControlTest::MakeEnvironment(Bytes image) const {
  return std::make_shared<TestEnvironment>(Folder(), std::move(image));
}

void OperationsTest::SetUp() {
  ControlTest::SetUp();
  environment_ = MakeEnvironment();
  control_ = std::make_unique<zuv::ZUVStringCompress>(environment_);
  events_ = std::make_unique<EventRecorder>(*control_);
}

}  // namespace zuv_control_test
