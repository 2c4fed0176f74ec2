// The control around its operations: the title, the messages of the result codes, an
// engine that cannot be prepared, loaded or used, a code page the control cannot work
// with, and controls on several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "control_test_support.h"
#include "platform/file_system.h"
#include "text_conversion.h"
#include "zuv/build_settings.h"
#include "start_gate.h"

namespace {

using zuv::ByteArray;
using zuv::Text;
using zuv::ZUVStringCompress;
using zuv_control_test::AbcStream;
using zuv_control_test::Bytes;
using zuv_control_test::BytesOf;
using zuv_control_test::ControlTest;
using zuv_control_test::ErrorEvent;
using zuv_control_test::EventRecorder;
using zuv_control_test::ExpectEngineUnavailable;
using zuv_control_test::T;

Bytes AbcContainer() {
  Bytes container = BytesOf("ZUV3,24A0126,");
  container.insert(container.end(), AbcStream().begin(), AbcStream().end());
  return container;
}

// Each operation with input that the real engine would accept, writing to one of two outputs.
struct OperationCall {
  const char* name;
  std::function<std::int32_t(ZUVStringCompress&, Text& text, ByteArray& bytes)> run;
};

const std::vector<OperationCall>& EveryOperation() {
  static const std::vector<OperationCall> calls = {
      {"StringCompress", [](ZUVStringCompress& c, Text& text, ByteArray&) { return c.StringCompress(T("abc"), text); }},
      {"StringUncompress",
       [](ZUVStringCompress& c, Text& text, ByteArray&) {
         return c.StringUncompress(zuv::format::CodePageToText(AbcContainer()), text);
       }},
      {"ByteCompress", [](ZUVStringCompress& c, Text&, ByteArray& bytes) { return c.ByteCompress(BytesOf("abc"), bytes); }},
      {"ByteUncompress", [](ZUVStringCompress& c, Text&, ByteArray& bytes) { return c.ByteUncompress(AbcContainer(), bytes); }},
  };
  return calls;
}

const Text kOldText = T("old");
const Bytes kOldBytes = {9};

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

using ControlEnvironment = ControlTest;

// Runs every operation, expecting 5001 with no event and both outputs untouched.
void ExpectEveryOperationRaises5001(ZUVStringCompress& control, const std::function<void(const char*)>& afterEach) {
  EventRecorder events(control);
  for (const OperationCall& call : EveryOperation()) {
    Text text = kOldText;
    ByteArray bytes = kOldBytes;
    ExpectEngineUnavailable([&] { call.run(control, text, bytes); });
    EXPECT_EQ(text, kOldText) << call.name;
    EXPECT_EQ(bytes, kOldBytes) << call.name;
    afterEach(call.name);
  }
  EXPECT_TRUE(events.Events().empty());
}

// The cache file is written but does not load: each operation shows the message box
// again, then raises 5001 rather than work without an engine.
TEST_F(ControlEnvironment, EngineThatCannotBeLoadedRaises5001FromEveryOperation) {
  const auto environment = MakeEnvironment(BytesOf("this is not a library"));
  const auto control = zuv::control::MakeControl({environment});
  std::size_t messagesBefore = 0;
  ExpectEveryOperationRaises5001(*control, [&](const char* name) {
    EXPECT_GT(environment->MessageCount(), messagesBefore) << name;
    messagesBefore = environment->MessageCount();
  });
  EXPECT_EQ(environment->Messages(), std::vector<std::string>(messagesBefore, "error loading the dll"));
  EXPECT_EQ(environment->Captions(), std::vector<std::string>(messagesBefore, zuv::kApplicationTitle));
}

TEST_F(ControlEnvironment, CacheFolderThatCannotBeMadeRaises5001FromEveryOperation) {
  // A regular file where the temporary folder should be.
  const std::string file = Folder() + "not-a-folder";
  std::ofstream(file) << "x";
  const auto environment =
      std::make_shared<zuv_control_test::TestEnvironment>(file + platform::PathSeparator(), zuv_control_test::EngineImage());
  const auto control = zuv::control::MakeControl({environment});
  ExpectEveryOperationRaises5001(*control, [](const char*) {});
  EXPECT_EQ(environment->MessageCount(), 0u);
}

// An engine whose codec commands fail: compressing reports 255 instead of writing a
// broken container, and uncompressing reports damaged data.
TEST_F(ControlEnvironment, FailingCompressorReports255AndFailingDecompressor3) {
  const auto environment = MakeEnvironment(zuv_control_test::ReadFileBytes(ZUV_TEST_REFUSING_ENGINE_FILE));
  const auto control = zuv::control::MakeControl({environment});
  EventRecorder events(*control);
  const std::int32_t expected[] = {255, 3, 255, 3};
  const std::vector<ErrorEvent> expectedEvents = {
      {255, "Unexpected error"}, {3, "Damaged compressed string"}, {255, "Unexpected error"}, {3, "Damaged compressed string"}};
  for (std::size_t i = 0; i < EveryOperation().size(); ++i) {
    Text text = kOldText;
    ByteArray bytes = kOldBytes;
    EXPECT_EQ(EveryOperation()[i].run(*control, text, bytes), expected[i]) << EveryOperation()[i].name;
    EXPECT_EQ(bytes, kOldBytes);
    EXPECT_EQ(text, i == 1 ? Text() : kOldText);
  }
  EXPECT_EQ(events.Events(), expectedEvents);
  EXPECT_EQ(environment->MessageCount(), 0u);
}

// Text needs one byte per character: under a multi-byte code page every operation
// refuses to work, before it touches the cache, with error 5002 and no event.
TEST_F(ControlEnvironment, MultiByteCodePageRaises5002FromEveryOperation) {
  const auto environment = MakeEnvironment();
  const auto control = zuv::control::MakeControl({environment, [] { return false; }});
  EventRecorder events(*control);
  for (const OperationCall& call : EveryOperation()) {
    Text text = kOldText;
    ByteArray bytes = kOldBytes;
    try {
      call.run(*control, text, bytes);
      ADD_FAILURE() << call.name << ": no error raised";
    } catch (const zuv::ControlError& error) {
      EXPECT_EQ(error.Number(), 5002) << call.name;
      EXPECT_EQ(error.Description(),
                "The system's ANSI code page is not a single-byte code page; ZUVStringCompress needs one such as "
                "Windows-1252");
    }
    EXPECT_EQ(text, kOldText) << call.name;
    EXPECT_EQ(bytes, kOldBytes) << call.name;
  }
  EXPECT_TRUE(events.Events().empty());
  EXPECT_EQ(environment->MessageCount(), 0u);
  EXPECT_FALSE(std::filesystem::exists(Folder() + "ZUVSoftware"));
}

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
        for (auto& b : input) b = static_cast<std::uint8_t>(generator() % static_cast<unsigned>(t + 2));  // more or less compressible
        ByteArray container;
        ByteArray back;
        if (control->ByteCompress(input, container) != 0 || control->ByteUncompress(container, back) != 0 || back != input) {
          ++wrong;
        }
        const Text text = zuv::format::CodePageToText(input);
        Text textContainer;
        Text textBack;
        if (control->StringCompress(text, textContainer) != 0 || control->StringUncompress(textContainer, textBack) != 0 ||
            textBack != text) {
          ++wrong;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
