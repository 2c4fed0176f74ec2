// Processor information: the speed, vendor and brand texts, from imitated processors and
// counters, and through the commands on the real processor.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/command_table.h"
#include "engine/cpu_info.h"
#include "platform/thread.h"
#include "tests/support/case_name.h"

namespace zuv::engine {
namespace {

using zuv::testing::CaseName;

// --- Imitated processors ------------------------------------------------------------------

struct FakeLeaf {
  std::uint32_t leaf;
  std::uint32_t eax, ebx, ecx, edx;
  // When set, FakeCpuid returns 1 for this leaf and leaves the four registers at zero.
  bool faults;
};

// Global because FakeCpuid is a plain function and can carry no state of its own. Each
// ProcessorText case replaces the whole list before it builds a text.
std::vector<FakeLeaf> g_leaves;

// Leaves that are not listed read as zeros, as on a processor that does not have them.
std::int32_t FakeCpuid(std::uint32_t leaf, std::uint32_t registers[4]) {
  // Cleared before the search, so that both an unlisted leaf and a faulting one leave zeros, never
  // what the caller had there.
  std::memset(registers, 0, 4 * sizeof(std::uint32_t));
  for (const FakeLeaf& fake : g_leaves) {
    if (fake.leaf != leaf) continue;
    if (fake.faults) return 1;
    registers[0] = fake.eax;
    registers[1] = fake.ebx;
    registers[2] = fake.ecx;
    registers[3] = fake.edx;
  }
  return 0;
}

// Four characters as a register holds them, the first in the lowest byte.
constexpr std::uint32_t Reg(const char (&text)[5]) {
  // "ABCD" gives 0x44434241. The cast to unsigned char comes first because a plain char may be
  // signed, and a character above 0x7F would then spread its sign over the higher bytes.
  return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

// A brand leaf holding 16 characters.
FakeLeaf BrandLeaf(std::uint32_t leaf, const char (&text)[17]) {
  // Cuts the four characters for one register out of the 16. The fifth element is there only
  // because Reg takes an array of five; it does not reach the register.
  auto at = [&](int i) {
    const char four[5] = {text[i], text[i + 1], text[i + 2], text[i + 3], '\0'};
    return Reg(four);
  };
  // The registers follow the order of the text: "0123456789abcdef" puts "0123" in eax, "4567" in
  // ebx, "89ab" in ecx and "cdef" in edx.
  return {leaf, at(0), at(4), at(8), at(12), false};
}

FakeLeaf Leaf(std::uint32_t leaf, std::uint32_t eax) { return {leaf, eax, 0, 0, 0, false}; }
FakeLeaf Faulting(std::uint32_t leaf) { return {leaf, 0, 0, 0, 0, true}; }

// The highest leaf is given apart from the three text leaves, so a case can list all three and
// still report a limit that excludes the last.
std::vector<FakeLeaf> Brand(std::uint32_t highestLeaf, const char (&a)[17], const char (&b)[17], const char (&c)[17]) {
  return {Leaf(0x80000000u, highestLeaf), BrandLeaf(0x80000002u, a), BrandLeaf(0x80000003u, b),
          BrandLeaf(0x80000004u, c)};
}

struct TextCase {
  // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
  // raw bytes.
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  bool vendor;  // the vendor text, else the brand text
  std::vector<FakeLeaf> leaves;
  std::string expected;
};

class ProcessorText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ProcessorText, IsBuiltFromTheRegisters) {
  g_leaves = GetParam().leaves;
  char text[kCpuTextCapacity];
  std::memset(text, 'X', sizeof text);  // what an earlier answer left behind
  if (GetParam().vendor) {
    BuildVendorText(FakeCpuid, text);
  } else {
    BuildBrandText(FakeCpuid, text);
  }
  // strnlen keeps the read inside the array even if no terminator was written; the 'X' filling
  // then shows up in the compared text.
  EXPECT_EQ(std::string(text, strnlen(text, sizeof text)), GetParam().expected);
}

constexpr std::uint32_t kFirstExtended = 0x80000000u;

// FakeLeaf lists eax, ebx, ecx, edx, so the first case holds "ABCD" in ebx, "IJKL" in ecx and
// "EFGH" in edx, and only the order ebx, edx, ecx spells the alphabet. With highest leaf
// 0x80000003 all three text leaves are still listed, so the limit alone must give "Unavailable".
// In the last case the limit is high enough but the text leaves read as zeros: that is an empty
// text, not an unavailable one.
INSTANTIATE_TEST_SUITE_P(
    CpuInfo, ProcessorText,
    ::testing::Values(
        TextCase{
            "VendorInEbxEdxEcxOrder", true, {{0, 0x16, Reg("ABCD"), Reg("IJKL"), Reg("EFGH"), false}}, "ABCDEFGHIJKL"},
        TextCase{"VendorStopsAtAZeroByte", true, {{0, 1, Reg("Ab\0\0"), Reg("cdef"), Reg("ghij"), false}}, "Ab"},
        TextCase{"VendorFault", true, {Faulting(0)}, "Unavailable"},
        TextCase{"Brand48Characters", false,
                 Brand(0x80000004u, "0123456789abcdef", "ghijklmnopqrstuv", "wxyzABCDEFGHIJKL"),
                 "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKL"},
        TextCase{"BrandKeepsLeadingAndInnerSpaces", false,
                 Brand(0x80000008u, "      Intel(R) X", "eon(R) CPU  E5-2", "680 @ 2.70GHz\0\0\0"),
                 "      Intel(R) Xeon(R) CPU  E5-2680 @ 2.70GHz"},
        TextCase{"BrandHighestLeaf80000003", false,
                 Brand(0x80000003u, "0123456789abcdef", "ghijklmnopqrstuv", "wxyzABCDEFGHIJKL"), "Unavailable"},
        TextCase{"BrandWithoutExtendedLeaves", false, {Leaf(kFirstExtended, 0x0000000Du)}, "Unavailable"},
        TextCase{"BrandQueryFault", false, {Faulting(kFirstExtended)}, "Unavailable"},
        TextCase{"BrandLeafFault",
                 false,
                 {Leaf(kFirstExtended, 0x80000004u), BrandLeaf(0x80000002u, "0123456789abcdef"), Faulting(0x80000003u)},
                 "Unavailable"},
        TextCase{"BrandAllZero", false, {Leaf(kFirstExtended, 0x80000004u)}, ""}),
    CaseName());

// --- Imitated counters --------------------------------------------------------------------

// A performance counter that advances by one step per reading, and a time-stamp counter
// that runs a fixed number of ticks per count of it: the speed is known in advance.
struct FakeClock {
  // The state is static because the three functions are handed over without an object. It outlives
  // a test, so a test has to set every input field before it measures.
  static inline std::uint64_t counter = 0;
  static inline std::uint64_t step = 0;
  static inline std::uint64_t ticksPerCount = 0;
  static inline std::int64_t frequency = 0;
  static inline int readingsLeft = 0;  // of the performance counter; negative: unlimited
  static inline bool noFrequency = false;
  static inline bool tscFaults = false;
  // Written at each successful reading of the counter, so after a measurement it holds the
  // priority at the last one.
  static inline int priorityWhileWaiting = 0;

  // Derived from the counter, so it moves only when Counter is called. A result of 0 stands for a
  // counter that cannot be read.
  static std::uint64_t Tsc() { return tscFaults ? 0 : counter * ticksPerCount; }
  static bool Counter(std::int64_t& reading) {
    // Tested before the countdown: with 3 readings left, three calls succeed and the fourth fails.
    // A negative value passes both tests and never runs out.
    if (readingsLeft == 0) return false;
    if (readingsLeft > 0) --readingsLeft;
    // The step is added before the value is given out: from 1000 with a step of 10000, the first
    // reading is 11000.
    counter += step;
    reading = static_cast<std::int64_t>(counter);
    priorityWhileWaiting = platform::CurrentThreadPriority();
    return true;
  }
  static bool Frequency(std::int64_t& countsPerSecond) {
    countsPerSecond = frequency;
    return !noFrequency;
  }
};

struct SpeedCase {
  friend void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::int64_t frequency;
  std::uint64_t step;
  std::uint64_t ticksPerCount;
  int counterReadings;
  bool noFrequency;
  bool tscFaults;
  const char* expected;
};

class SpeedText : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedText, CountsTicksOverOneSecondOfCounterTime) {
  const SpeedCase& c = GetParam();
  // Not 0, because Tsc would then return 0 before the first reading, which is the same answer as a
  // fault.
  FakeClock::counter = 1000;
  FakeClock::step = c.step;
  FakeClock::ticksPerCount = c.ticksPerCount;
  FakeClock::frequency = c.frequency;
  FakeClock::readingsLeft = c.counterReadings;
  FakeClock::noFrequency = c.noFrequency;
  FakeClock::tscFaults = c.tscFaults;
  char text[kCpuTextCapacity];
  std::memset(text, 'X', sizeof text);

  MeasureSpeedText({FakeClock::Tsc, FakeClock::Counter, FakeClock::Frequency}, text);
  EXPECT_EQ(std::string(text, strnlen(text, sizeof text)), c.expected);
}

constexpr int kUnlimited = -1;

// In the first case 1,000,000 counts a second at 2500 ticks each make 2,500,000,000 ticks, or 2500
// MHz, and a step of 10000 needs 100 readings to cover the second. In the second case 18 steps of
// 68,587,105 are exactly one second. 999 ticks a second are 0.000999 MHz, which rounds to 0.0010.
// CounterStopsWhileWaiting fails at the fourth reading, far short of the 100 needed. The
// unavailable speed text ends in a space and a newline, unlike the vendor and brand ones.
INSTANTIATE_TEST_SUITE_P(
    CpuInfo, SpeedText,
    ::testing::Values(
        SpeedCase{"TwoAndAHalfGigahertz", 1000000, 10000, 2500, kUnlimited, false, false, "2500.0000 MHz"},
        // 1,234,567,890 ticks in one second, rounded to four decimals.
        SpeedCase{"RoundedToFourDecimals", 1234567890, 68587105, 1, kUnlimited, false, false, "1234.5679 MHz"},
        SpeedCase{"BelowOneMegahertz", 999, 1, 1, kUnlimited, false, false, "0.0010 MHz"},
        SpeedCase{"TimeStampCounterFaults", 1000000, 10000, 2500, kUnlimited, false, true, "Unavailable \n"},
        SpeedCase{"NoCounter", 1000000, 10000, 2500, 0, false, false, "Unavailable \n"},
        SpeedCase{"CounterStopsWhileWaiting", 1000000, 10000, 2500, 3, false, false, "Unavailable \n"},
        SpeedCase{"NoFrequency", 1000000, 10000, 2500, kUnlimited, true, false, "Unavailable \n"}),
    CaseName());

// Whether this thread may raise its own priority (an unprivileged POSIX process may not).
bool CanRaisePriority() {
  bool raised = false;
  // Tried on a separate thread so that the caller's own priority stays as it is. The priority is
  // read back because a refused change shows only there.
  std::thread probe([&] {
    platform::SetCurrentThreadPriority(platform::HighestThreadPriority());
    raised = platform::CurrentThreadPriority() == platform::HighestThreadPriority();
  });
  probe.join();
  return raised;
}

// Run on a thread of its own at a lowered priority, so that "restored" cannot be mistaken
// for "set to normal".
constexpr int kBelowNormal = -1;

TEST(CpuInfo, MeasurementWaitsAtHighestPriorityAndRestoresIt) {
  int before = 0, after = 0, during = 0;
  std::thread measuring([&] {
    platform::SetCurrentThreadPriority(kBelowNormal);
    before = platform::CurrentThreadPriority();
    // All the clock's fields are set again, since the SpeedText cases share them and may have left
    // a fault or a reading limit behind.
    FakeClock::counter = 1000;
    FakeClock::step = 10000;
    FakeClock::ticksPerCount = 1;
    FakeClock::frequency = 1000000;
    FakeClock::readingsLeft = kUnlimited;
    FakeClock::noFrequency = false;
    FakeClock::tscFaults = false;
    char text[kCpuTextCapacity];
    MeasureSpeedText({FakeClock::Tsc, FakeClock::Counter, FakeClock::Frequency}, text);
    during = FakeClock::priorityWhileWaiting;
    after = platform::CurrentThreadPriority();
  });
  measuring.join();
  // Shows that lowering the priority took effect; without it, equal values before and after could
  // both be the normal priority.
  EXPECT_EQ(before, kBelowNormal);
  EXPECT_EQ(after, before);
  // Where raising is not permitted the waiting priority cannot be checked, but the restored one
  // still is.
  if (CanRaisePriority()) {
    EXPECT_EQ(during, platform::HighestThreadPriority());
  }
}

// --- The commands on the real processor -----------------------------------------------------

constexpr std::size_t kTextLimit = 256;
// Not zero, so a buffer the command left alone does not read as an empty text.
constexpr unsigned char kMarker = 0xA5;

struct Answer {
  std::int32_t result;
  std::string text;
  bool untouchedBeyondLimit;
};

// Sends a text command into a buffer twice the size the commands may fill.
Answer AskText(const char* command) {
  // 512 bytes: the command may fill the first 256, and the other 256 are there to show a write
  // past the limit.
  unsigned char buffer[2 * kTextLimit];
  std::memset(buffer, kMarker, sizeof buffer);
  Answer answer;
  answer.result = Dispatch(command, reinterpret_cast<std::intptr_t>(buffer), 0, 0);
  const char* text = reinterpret_cast<const char*>(buffer);
  // An answer with no terminator within the limit comes out as 256 characters, and the guard bytes
  // are not taken into it.
  answer.text.assign(text, strnlen(text, kTextLimit));
  answer.untouchedBeyondLimit = true;
  // The comparison binds tighter than &=, so a single changed byte makes the flag false for good.
  for (std::size_t i = kTextLimit; i < sizeof buffer; ++i) answer.untouchedBeyondLimit &= buffer[i] == kMarker;
  return answer;
}

// The only test that asks for the speed: the first request in the process measures it.
TEST(CpuInfo, SpeedIsMeasuredOnceAndLeavesThePriorityAlone) {
  int before = 0, after = 0;
  Answer first, second;
  // The answers are gathered on this thread and checked after the join, so the lowered priority
  // ends with the thread and does not reach other tests.
  std::thread asking([&] {
    platform::SetCurrentThreadPriority(kBelowNormal);
    before = platform::CurrentThreadPriority();
    first = AskText("cpuspeed");
    after = platform::CurrentThreadPriority();
    second = AskText("cpuspeed");
  });
  asking.join();

  EXPECT_EQ(after, before);
  EXPECT_EQ(first.result, 0);
  EXPECT_TRUE(first.untouchedBeyondLimit);
  // The text carries four decimals, so a second measurement would hardly give the same one.
  EXPECT_EQ(second.text, first.text);
#if defined(__x86_64__) || defined(__i386__) || defined(_M_IX86) || defined(_M_X64)
  EXPECT_TRUE(std::regex_match(first.text, std::regex("^[0-9]+\\.[0-9]{4} MHz$"))) << first.text;
#else
  EXPECT_EQ(first.text, kSpeedUnavailable);
#endif
}

struct IdentityCase {
  friend void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.command; }
  const char* command;
  // In characters, without the terminator: 12 is three registers of four, 48 is three leaves of
  // 16.
  std::size_t longest;
};

class ProcessorIdentity : public ::testing::TestWithParam<IdentityCase> {};

// An x86 processor answers CPUID, so the text is its own, never "Unavailable".
TEST_P(ProcessorIdentity, IsTheProcessorsTextAndStaysInTheBuffer) {
  const Answer answer = AskText(GetParam().command);
  EXPECT_EQ(answer.result, 0);
  EXPECT_FALSE(answer.text.empty());
  EXPECT_LE(answer.text.size(), GetParam().longest);
  EXPECT_TRUE(answer.untouchedBeyondLimit);
  // The repeated request goes into a newly filled buffer, so an equal text was written again and
  // is not left over.
  EXPECT_EQ(AskText(GetParam().command).text, answer.text);
#if defined(__x86_64__) || defined(__i386__) || defined(_M_IX86) || defined(_M_X64)
  EXPECT_NE(answer.text, kUnavailable);
#endif
}

// The command itself becomes the end of the test's name, which works because both are plain
// letters; GoogleTest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(CpuInfo, ProcessorIdentity,
                         ::testing::Values(IdentityCase{"getcpuname", 12}, IdentityCase{"getbrandstring", 48}),
                         [](const ::testing::TestParamInfo<IdentityCase>& p) { return std::string(p.param.command); });

}  // namespace
}  // namespace zuv::engine
