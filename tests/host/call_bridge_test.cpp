// The engine host's call bridge: command names and buffers on their way to interface1 and
// back, tried against a recording stand-in for the engine and against the real engine.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <span>

#include "platform/dynamic_library.h"
#include "tests/host/host_test_support.h"
#include "zuv/control_error.h"

namespace zuv_host_test {
namespace {

using zuv::host::modClass;

// What the recording engine that a host loaded has received, read through its own
// exports in the same loaded instance.
class EngineRecord {
 public:
  // The path must be that of the file the host has already loaded: the loader then hands out the
  // same instance, with the statics that the host's calls changed. Another copy of the library
  // would have a record of its own, still empty.
  explicit EngineRecord(const std::string& path) {
    EXPECT_TRUE(library_.Load(path.c_str())) << path;
    name_ = reinterpret_cast<NameFn>(library_.Symbol("zuv_test_received_name"));
    argument_ = reinterpret_cast<ArgumentFn>(library_.Symbol("zuv_test_received_argument"));
    firstByte_ = reinterpret_cast<FirstByteFn>(library_.Symbol("zuv_test_received_first_byte"));
    calls_ = reinterpret_cast<CallsFn>(library_.Symbol("zuv_test_calls"));
    EXPECT_TRUE(name_ && argument_ && firstByte_ && calls_);
  }

  // The recording engine keeps at most 64 bytes of a name, so the buffer holds whatever it kept.
  // Its answer counts the terminator: "destlen" leaves 8 bytes after the resize.
  Bytes Name() const {
    Bytes name(64);
    name.resize(static_cast<std::size_t>(name_(name.data(), static_cast<std::int32_t>(name.size()))));
    return name;
  }
  std::intptr_t Argument(std::int32_t index) const { return argument_(index); }
  std::int32_t FirstByte(std::int32_t index) const { return firstByte_(index); }
  std::int32_t Calls() const { return calls_(); }

 private:
  using NameFn = std::int32_t (*)(std::uint8_t*, std::int32_t);
  using ArgumentFn = std::intptr_t (*)(std::int32_t);
  using FirstByteFn = std::int32_t (*)(std::int32_t);
  using CallsFn = std::int32_t (*)();

  // The pointers below lead into this library's code, so it has to stay open as long as they are
  // used.
  platform::DynamicLibrary library_;
  NameFn name_ = nullptr;
  ArgumentFn argument_ = nullptr;
  FirstByteFn firstByte_ = nullptr;
  CallsFn calls_ = nullptr;
};

class CallBridge : public HostTest {
 protected:
  // The order matters: Init has to load the engine before the record can open the same file from
  // the cache path. When it did not load, the fatal assertion ends the setup and the test body
  // does not run.
  void SetUp() override {
    HostTest::SetUp();
    environment_ = MakeEnvironment(RecordingEngineImage());
    host_ = std::make_unique<modClass>(environment_);
    host_->Init(false);
    ASSERT_TRUE(host_->IsLoaded());
    record_ = std::make_unique<EngineRecord>(host_->CachePath());
  }

  std::shared_ptr<TestEnvironment> environment_;
  std::unique_ptr<modClass> host_;
  std::unique_ptr<EngineRecord> record_;
};

// The string's iterators stop before its terminator, so the 0 is added by hand: "write" becomes 6
// bytes.
Bytes Terminated(const std::string& text) {
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

// Each name arrives as its code-page bytes and a 0 byte; the terminator alone tells the
// three names that share the start "stringcompress" apart.
TEST_F(CallBridge, CommandNameArrivesAsCodePageBytesWithTerminator) {
  struct Case {
    std::string name;
    Bytes wire;
  };
  const Case cases[] = {
      {"destlen", {'d', 'e', 's', 't', 'l', 'e', 'n', 0}},
      {"stringcompress", Terminated("stringcompress")},
      {"stringcompresslen", Terminated("stringcompresslen")},
      {"stringcompresslen2", Terminated("stringcompresslen2")},
      {"caf\xC3\xA9", {'c', 'a', 'f', 0xE9, 0}},
  };
  for (const Case& c : cases) {
    host_->CallWindowLONG(c.name, 1, 2, 3);
    EXPECT_EQ(record_->Name(), c.wire) << c.name;
  }
  // The engine's own names, which go as they are, arrive the same.
  for (const char* name : {"destlen", "stringcompresslen", "stringcompresslen2"}) {
    EXPECT_EQ(host_->CallCommand(name, 7, -2, 5), 5);  // the recording engine answers a3
    EXPECT_EQ(record_->Name(), Terminated(name)) << name;
    EXPECT_EQ(record_->Argument(0), 7);
    EXPECT_EQ(record_->Argument(1), -2);
    EXPECT_EQ(record_->Argument(2), 5);
  }
  Bytes one = {1};
  Bytes two = {0x20};
  Bytes three = {0x7E};
  host_->CallWindowExt("write", one, two, three);
  EXPECT_EQ(record_->Name(), Terminated("write"));
}

// For a name other than "write" the recording engine answers its third argument, so the lowest
// 32-bit number makes the whole round trip. The negative values also show that the sign survives
// widening to a pointer-sized argument.
TEST_F(CallBridge, NumbersArriveInOrderAndTheResultComesBackUnchanged) {
  constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(host_->CallWindowLONG("destlen", 7, -2, kLowest), kLowest);
  EXPECT_EQ(record_->Argument(0), 7);
  EXPECT_EQ(record_->Argument(1), -2);
  EXPECT_EQ(record_->Argument(2), kLowest);
}

// "write" fills a1[0] bytes of a2 with a3[0] and marks the first bytes of a1 and a3.
TEST_F(CallBridge, BuffersTravelUnconvertedAndComeBackInFullLength) {
  struct Case {
    const char* what;
    Bytes a1, a2, a3;
    Bytes a1After, a2After, a3After;
  };
  // In the second case a1[0] is 2 and a3[0] is 0x7E, so two bytes of a2 become 0x7E and E9 81 FF
  // stay. The 0 and the bytes above 0x7F would not survive handling as text. A count must not
  // exceed the length of its a2.
  const Case cases[] = {
      {"one byte each", {1}, {0x20}, {0x7E}, {0xA1}, {0x7E}, {0xA3}},
      {"destination longer than what is written",
       {2, 0x55, 0x66},
       {0x10, 0x00, 0xE9, 0x81, 0xFF},
       {0x7E, 0x09},
       {0xA1, 0x55, 0x66},
       {0x7E, 0x7E, 0xE9, 0x81, 0xFF},
       {0xA3, 0x09}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The call writes into its buffers, so it gets copies; the count expected below is still in
    // c.a1[0] when a1[0] has become 0xA1.
    Bytes a1 = c.a1, a2 = c.a2, a3 = c.a3;
    EXPECT_EQ(host_->CallWindowExt("write", a1, a2, a3), c.a1[0]);
    EXPECT_EQ(record_->FirstByte(0), c.a1[0]);
    EXPECT_EQ(record_->FirstByte(1), c.a2[0]);
    EXPECT_EQ(record_->FirstByte(2), c.a3[0]);
    EXPECT_EQ(a1, c.a1After);
    EXPECT_EQ(a2, c.a2After);
    EXPECT_EQ(a3, c.a3After);
  }
}

TEST_F(CallBridge, EmptyBufferIsError9BeforeTheEngineIsCalled) {
  for (std::size_t empty = 0; empty < 3; ++empty) {
    std::array<Bytes, 3> buffers = {Bytes{1}, Bytes{2, 2}, Bytes{3}};
    buffers[empty].clear();
    const std::array<Bytes, 3> before = buffers;
    const std::int32_t callsBefore = record_->Calls();
    try {
      host_->CallWindowExt("stringcompress", buffers[0], buffers[1], buffers[2]);
      ADD_FAILURE() << "no error for empty buffer " << empty;
    } catch (const zuv::ControlError& error) {
      EXPECT_EQ(error.Number(), 9);
    }
    EXPECT_EQ(buffers, before) << "empty buffer " << empty;
    EXPECT_EQ(record_->Calls(), callsBefore);
  }
  // The in-place bridges, by either kind of name.
  Bytes one = {1};
  const std::span<std::uint8_t> none;
  const std::int32_t callsBefore = record_->Calls();
  for (const auto& call :
       std::initializer_list<std::function<void()>>{[&] { host_->CallWindowDirect("stringuncompress", none, one); },
                                                    [&] { host_->CallWindowDirect("stringuncompress", one, none); },
                                                    [&] { host_->CallCommandDirect("stringuncompress", none, one); },
                                                    [&] { host_->CallCommandDirect("stringuncompress", one, none); }}) {
    try {
      call();
      ADD_FAILURE() << "no error for an empty buffer";
    } catch (const zuv::ControlError& error) {
      EXPECT_EQ(error.Number(), 9);
    }
  }
  EXPECT_EQ(record_->Calls(), callsBefore);
}

// Each test makes its own host here, because the image differs from case to case.
class EngineBridge : public HostTest {};

// Without an engine every bridge call shows why and answers 0, before it looks at its
// arguments (so an empty buffer is no error then).
TEST_F(EngineBridge, WithoutEngineShowsWhyOnEveryCall) {
  struct Case {
    const char* what;
    std::optional<Bytes> image;
    bool init;
    const char* message;
  };
  const Case cases[] = {
      {"Init never ran", EngineImage(), false, "error loading the dll"},
      {"the image could not be loaded", std::nullopt, true, "error loading the dll"},
      {"the library lacks interface1", NoInterfaceImage(), true, "error locating the interface1 function "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto environment = MakeEnvironment(c.image);
    modClass host(environment);
    if (c.init) {
      try {
        host.Init(false);
      } catch (const zuv::ControlError&) {
        // 5001 after the box, when there is no engine to load
      }
    }
    environment->ForgetMessages();
    Bytes empty;
    Bytes a2 = {1}, a3 = {2};

    EXPECT_EQ(host.CallWindowLONG("stringcompresslen", 3, 0, 0), 0);
    EXPECT_EQ(host.CallWindowExt("stringcompress", empty, a2, a3), 0);
    EXPECT_EQ(host.CallWindowLONG("stringcompresslen2", 3, 0, 0), 0);
    EXPECT_EQ(host.CallCommand("stringcompresslen", 3, 0, 0), 0);
    EXPECT_EQ(host.CallCommandDirect("stringuncompress", {}, a2), 0);

    EXPECT_EQ(environment->Messages(), std::vector<std::string>(5, c.message));
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(a2, Bytes{1});
    EXPECT_EQ(a3, Bytes{2});
  }
}

TEST_F(EngineBridge, RealEngineCompressesAbc) {
  modClass host(MakeEnvironment(EngineImage()));
  host.Init(false);
  ASSERT_TRUE(host.IsLoaded());
  Bytes source = {'a', 'b', 'c'};
  // The stream for "abc" takes 11 bytes, so the last 15 of these 26 must still be 0x20 afterwards.
  Bytes packed(26, 0x20);
  Bytes blanks(4, ' ');

  EXPECT_EQ(host.CallWindowLONG("stringcompresslen", 3, 0, 0), 0);
  EXPECT_EQ(host.CallWindowExt("stringcompress", source, packed, blanks), 0);
  // Asked after the compression, this answers the length of the stream now at the start of packed.
  ASSERT_EQ(host.CallWindowLONG("stringcompresslen2", 3, 0, 0), 11);

  Bytes expected = AbcStream();
  expected.resize(26, 0x20);
  EXPECT_EQ(packed, expected);
  EXPECT_EQ(source, (Bytes{'a', 'b', 'c'}));
  EXPECT_EQ(blanks, Bytes(4, ' '));
}

}  // namespace
}  // namespace zuv_host_test
