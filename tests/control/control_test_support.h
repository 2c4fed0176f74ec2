// What the control's tests share: an environment for the engine host that serves the
// built engine as the control's engine image, a private temporary folder per test,
// counted message boxes; a recorder of ErrorCode
// events; the zlib stream of abc; text literals as the control's Text.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control_services.h"
#include "host_environment.h"
#include "zuv/ZUVStringCompress.h"
#include "engine_image.h"
#include "engine_unavailable.h"
#include "test_files.h"
#include "text_literal.h"

namespace zuv_control_test {

using Bytes = std::vector<std::uint8_t>;
using zuv::Text;

using zuv::testing::BytesOf;
using zuv::testing::ReadFileBytes;
using zuv::testing::T;

// The built engine library's file.
using zuv::testing::EngineImage;
// The zlib stream the engine makes of abc: 78 9C 4B 4C 4A 06 00 02 4D 01 27.
using zuv::testing::AbcStream;

// The real services, with the engine image and the temporary folder replaced and message
// boxes counted instead of shown.
class TestEnvironment : public zuv::host::HostEnvironment {
 public:
  TestEnvironment(std::string temporaryFolder, Bytes image)
      : temporaryFolder_(std::move(temporaryFolder)), image_(std::move(image)) {}

  std::optional<Bytes> FindOwnResource(std::uint16_t type, std::uint16_t id) override;
  void ShowMessageBox(const std::string& caption, const std::string& text) override;
  std::optional<std::string> GetTemporaryFolder(std::uint32_t longest) override;

  int MessageCount() const { return messageCount_.load(); }
  // Every box shown so far, as caption and text.
  std::vector<std::pair<std::string, std::string>> Messages() const;

 private:
  std::string temporaryFolder_;
  Bytes image_;
  std::atomic<int> messageCount_{0};
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> messages_;
};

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

using zuv::testing::ExpectEngineUnavailable;

// Each test has a folder of its own (Folder()) that serves as the temporary folder.
class ControlTest : public zuv::testing::FolderTest {
 protected:
  ControlTest() : FolderTest("zuv-control-test-") {}

  std::shared_ptr<TestEnvironment> MakeEnvironment(Bytes image = EngineImage()) const;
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
