// The control around its operations: the title, the messages of the result codes; for
// every operation, an engine that cannot be prepared, loaded or used and a code page the
// control cannot work with; and controls on several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "format/text_conversion.h"
#include "platform/file_system.h"
#include "tests/control/control_test_support.h"
#include "tests/support/case_name.h"
#include "tests/support/start_gate.h"
#include "zuv/build_settings.h"

namespace {

using zuv::ByteArray;
using zuv::Text;
using zuv::ZUVStringCompress;
using zuv_control_test::AbcContainer;
using zuv_control_test::Bytes;
using zuv_control_test::BytesOf;
using zuv_control_test::ControlTest;
using zuv_control_test::ErrorEvent;
using zuv_control_test::EventRecorder;
using zuv_control_test::ExpectEngineUnavailable;
using zuv_control_test::T;

// Each operation with input that the real engine would accept, writing to one of two
// outputs, and what it answers when the engine's codec commands fail: compressing reports
// 255 instead of writing a broken container, uncompressing reports damaged data (and
// StringUncompress empties its output, as for any damaged data).
struct OperationCase {
  const char* name;
  std::function<std::int32_t(ZUVStringCompress&, Text& text, ByteArray& bytes)> run;
  std::int32_t codeWhenTheCodecFails;
  bool emptiesTextWhenTheCodecFails;
};

void PrintTo(const OperationCase& c, std::ostream* out) { *out << c.name; }

const OperationCase kOperations[] = {
    {"StringCompress", [](ZUVStringCompress& c, Text& text, ByteArray&) { return c.StringCompress(T("abc"), text); },
     255, false},
    {"StringUncompress",
     [](ZUVStringCompress& c, Text& text, ByteArray&) {
       return c.StringUncompress(zuv::format::CodePageToText(AbcContainer()), text);
     },
     3, true},
    {"ByteCompress",
     [](ZUVStringCompress& c, Text&, ByteArray& bytes) { return c.ByteCompress(BytesOf("abc"), bytes); }, 255, false},
    {"ByteUncompress",
     [](ZUVStringCompress& c, Text&, ByteArray& bytes) { return c.ByteUncompress(AbcContainer(), bytes); }, 3, false},
};

const Text kOldText = T("old");
const Bytes kOldBytes = {9};

// Both outputs as a caller left them before the call.
struct Outputs {
  Text text = kOldText;
  ByteArray bytes = kOldBytes;
  bool Untouched() const { return text == kOldText && bytes == kOldBytes; }
};

TEST(Control, NameIsTheApplicationTitle) { EXPECT_EQ(ZUVStringCompress().ControlName(), "ZUVStringCompress 1.3"); }

TEST(Control, ResultMessages) {
  const struct {
    std::int32_t code;
    const char* message;
  } cases[] = {{0, "No error"},
               {1, "Empty string"},
               {2, "Invalid compressed string"},
               {3, "Damaged compressed string"},
               {4, "CRC data error"},
               {5, "Input byte array is empty"},
               {255, "Unexpected error"},
               {6, "Unexpected error"},
               {-1, "Unexpected error"},
               {256, "Unexpected error"},
               {std::numeric_limits<std::int32_t>::min(), "Unexpected error"}};
  for (const auto& c : cases) EXPECT_EQ(zuv::ResultMessage(c.code), c.message) << c.code;
}

class EveryOperation : public ControlTest, public ::testing::WithParamInterface<OperationCase> {
 protected:
  std::int32_t Run(ZUVStringCompress& control, Outputs& outputs) const {
    return GetParam().run(control, outputs.text, outputs.bytes);
  }
};

// The cache file is written but does not load: each call shows the message box once
// more, then raises 5001 rather than work without an engine, with no event and both
// outputs untouched.
TEST_P(EveryOperation, EngineThatCannotBeLoadedRaises5001AfterTheMessageBox) {
  const auto environment = MakeEnvironment(BytesOf("this is not a library"));
  const auto control = zuv::control::MakeControl({environment});
  EventRecorder events(*control);
  for (std::size_t call = 1; call <= 2; ++call) {
    Outputs outputs;
    ExpectEngineUnavailable([&] { Run(*control, outputs); });
    EXPECT_TRUE(outputs.Untouched());
    EXPECT_EQ(environment->MessageCount(), call);
  }
  EXPECT_EQ(environment->Messages(), std::vector<std::string>(2, "error loading the dll"));
  EXPECT_EQ(environment->Captions(), std::vector<std::string>(2, zuv::kApplicationTitle));
  EXPECT_TRUE(events.Events().empty());
}

TEST_P(EveryOperation, CacheFolderThatCannotBeMadeRaises5001) {
  // A regular file where the temporary folder should be.
  const std::string file = Folder() + "not-a-folder";
  std::ofstream(file) << "x";
  const auto environment = std::make_shared<zuv_control_test::TestEnvironment>(file + platform::PathSeparator(),
                                                                               zuv_control_test::EngineImage());
  const auto control = zuv::control::MakeControl({environment});
  EventRecorder events(*control);
  Outputs outputs;
  ExpectEngineUnavailable([&] { Run(*control, outputs); });
  EXPECT_TRUE(outputs.Untouched());
  EXPECT_TRUE(events.Events().empty());
  EXPECT_EQ(environment->MessageCount(), 0u);
}

// An engine whose codec commands all answer 1.
TEST_P(EveryOperation, FailingCodecIsReportedWithItsCodeAndOneEvent) {
  const auto environment = MakeEnvironment(zuv_control_test::ReadFileBytes(ZUV_TEST_REFUSING_ENGINE_FILE));
  const auto control = zuv::control::MakeControl({environment});
  EventRecorder events(*control);
  const std::int32_t code = GetParam().codeWhenTheCodecFails;
  Outputs outputs;
  EXPECT_EQ(Run(*control, outputs), code);
  EXPECT_EQ(outputs.bytes, kOldBytes);
  EXPECT_EQ(outputs.text, GetParam().emptiesTextWhenTheCodecFails ? Text() : kOldText);
  EXPECT_EQ(events.Events(), (std::vector<ErrorEvent>{{code, zuv::ResultMessage(code)}}));
  EXPECT_EQ(environment->MessageCount(), 0u);
}

// Text needs one byte per character: under a multi-byte code page every operation
// refuses to work, before it touches the cache, with error 5002 and no event.
TEST_P(EveryOperation, MultiByteCodePageRaises5002BeforeTouchingTheCache) {
  const auto environment = MakeEnvironment();
  const auto control = zuv::control::MakeControl({environment, [] { return false; }});
  EventRecorder events(*control);
  Outputs outputs;
  try {
    Run(*control, outputs);
    ADD_FAILURE() << "no error raised";
  } catch (const zuv::ControlError& error) {
    EXPECT_EQ(error.Number(), 5002);
    EXPECT_EQ(error.Description(),
              "The system's ANSI code page is not a single-byte code page; ZUVStringCompress needs one such as "
              "Windows-1252");
  }
  EXPECT_TRUE(outputs.Untouched());
  EXPECT_TRUE(events.Events().empty());
  EXPECT_EQ(environment->MessageCount(), 0u);
  EXPECT_FALSE(std::filesystem::exists(Folder() + "ZUVSoftware"));
}

INSTANTIATE_TEST_SUITE_P(Control, EveryOperation, ::testing::ValuesIn(kOperations), zuv::testing::CaseName());

using ControlEnvironment = ControlTest;

// Each thread has its own control; the inputs differ in length from thread to thread, so
// lengths handed to the engine by one thread would spoil another's results.
TEST_F(ControlEnvironment, ControlsOnDifferentThreadsRunAtTheSameTime) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 40;
  std::atomic<int> wrong{0};
  zuv::testing::StartGate start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const auto control = zuv::control::MakeControl({MakeEnvironment()});
      std::mt19937 generator(static_cast<unsigned>(t));
      start.ArriveAndWait();
      for (int round = 0; round < kRounds; ++round) {
        Bytes input(static_cast<std::size_t>(1 + t * 1000 + round * 37));
        for (auto& b : input)
          b = static_cast<std::uint8_t>(generator() % static_cast<unsigned>(t + 2));  // more or less compressible
        ByteArray container;
        ByteArray back;
        if (control->ByteCompress(input, container) != 0 || control->ByteUncompress(container, back) != 0 ||
            back != input) {
          ++wrong;
        }
        const Text text = zuv::format::CodePageToText(input);
        Text textContainer;
        Text textBack;
        if (control->StringCompress(text, textContainer) != 0 ||
            control->StringUncompress(textContainer, textBack) != 0 || textBack != text) {
          ++wrong;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
