// The command table's dispatch, the level and job-flag commands, and the library's
// debugger lines.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>

#include "engine/codec.h"
#include "engine/command_table.h"
#include "engine/compression_level.h"
#include "engine/job_state.h"
#include "engine/job_threads.h"
#include "engine/library_events.h"
#include "platform/debug_output.h"
#include "tests/support/test_files.h"

namespace zuv::engine {
namespace {

// There is no terminator here, so rows that compress this must set SourceLength to 3.
const std::uint8_t kAbc[] = {'a', 'b', 'c'};

std::intptr_t Address(const void* p) { return reinterpret_cast<std::intptr_t>(p); }

// Every name is handed over in a heap block of exactly its length plus the terminator, so
// that a read past the terminator leaves the block (AddressSanitizer reports it).
std::int32_t Command(const std::string& name, std::intptr_t a1 = 0, std::intptr_t a2 = 0, std::intptr_t a3 = 0) {
  // The empty name gets a one-byte block that holds just the terminator.
  const auto exact = std::make_unique<char[]>(name.size() + 1);
  std::memcpy(exact.get(), name.c_str(), name.size() + 1);
  return Dispatch(exact.get(), a1, a2, a3);
}

// Everything a command can change, as one comparable value.
struct EngineState {
  std::int32_t busy, paused, cancelled, finished, result, readError, level, threads;
  std::uint32_t sourceLength, destLength;
  // The comparison goes member by member, so a new member takes part in it at once, but
  // CurrentState must fill it and operator<< must print it.
  bool operator==(const EngineState&) const = default;
};

// GoogleTest prints both states through this when a comparison fails, which shows the member that
// differs.
std::ostream& operator<<(std::ostream& out, const EngineState& s) {
  return out << "{busy " << s.busy << ", paused " << s.paused << ", cancelled " << s.cancelled << ", finished "
             << s.finished << ", result " << s.result << ", readError " << s.readError << ", level " << s.level
             << ", threads " << s.threads << ", sourceLength " << s.sourceLength << ", destLength " << s.destLength
             << "}";
}

EngineState CurrentState() {
  // The initializers follow the declaration order of EngineState. Its first eight members have the
  // same type, so swapping two of them would still compile and would mislabel the values. The two
  // lengths are those of the calling thread.
  const JobState& job = Job();
  return {job.Busy.load(),      job.Paused.load(),  job.Cancelled.load(), job.Finished.load(), job.Result.load(),
          job.ReadError.load(), CompressionLevel(), JobThreads(),         SourceLength(),      DestLength()};
}

// No job runs in these tests, so every job flag can be set directly.
void ResetEngine() {
  // Busy, Result and ReadError keep their values. Level 6 and one thread are what
  // CommandTableAtLoad expects of a fresh library.
  JobState& job = Job();
  job.Paused.store(0);
  job.Cancelled.store(0);
  job.Finished.store(0);
  SetCompressionLevelCommand(6);
  SetJobThreadsCommand(1);
  SetSourceLength(0);
  SetDestLength(0);
}

// Starts every test from the load-time state and leaves that state behind.
class CommandTable : public ::testing::Test {
 protected:
  void SetUp() override { ResetEngine(); }
  // The level, the thread count and the job flags outlive a test, so they are put back for tests
  // that do not use this fixture.
  void TearDown() override { ResetEngine(); }
};

// This uses no fixture on purpose: ResetEngine would itself store the expected zeros, the 6 and
// the 1, and so hide a wrong initial value.
TEST(CommandTableAtLoad, JobQueriesAnswerZeroBeforeAnyJob) {
  for (const char* name :
       {"status", "getfinished", "getintret", "readerror", "trailinggarbage", "jobcancelled", "getporcentagem"}) {
    EXPECT_EQ(Command(name), 0) << name;
  }
  EXPECT_EQ(CompressionLevel(), 6);
  EXPECT_EQ(JobThreads(), 1);
}

// Matching is exact: letter case, length and terminator all count. Arguments that would
// show any command's effect (a path for a job, writable buffers, lengths) go with every name.
TEST_F(CommandTable, NamesOutsideTheTableAnswerZeroAndChangeNothing) {
  // The names differ from real ones in case, by a space or newline, or by a character missing or
  // added. "stringcompresslen3", for example, would reach a row if only the first 17 characters
  // were compared.
  const char* const names[] = {
      "Compress",
      "compress ",
      " compress",
      "comp",
      "",
      "COMPRESS",
      "netcompres",
      "uncompres",
      "stringcompres",
      "stringcompresslen3",
      "stringcompressbu",
      "stringcompressbuff",
      "stringuncompres",
      "Destlen",
      "destlen2",
      "sourcelen ",
      "setfinishe",
      "Setfinished",
      "cancel\n",
      "pausee",
      "trailinggarbag",
      "Trailinggarbage",
      "jobthread",
      "Jobthreads",
      "jobthreads ",
      "compressionlevel9",
      "getcpu",
      "setfim",
      "complevel",
      "interface1",
  };
  char path[256] = "no-such-folder/no-such-file";
  char buffer[256] = {};
  // The length is given explicitly so that all 256 bytes are compared, not just those before the
  // first terminator.
  const std::string pathBefore(path, sizeof path);
  const std::string bufferBefore(buffer, sizeof buffer);
  // Both lengths are set to something other than the reset value 0, so a name that wrongly reached
  // a row and cleared or replaced one would show in the state.
  Command("sourcelen", 3);
  Command("destlen", 64);
  const EngineState before = CurrentState();

  for (const char* name : names) {
    SCOPED_TRACE(::testing::Message() << '"' << name << '"');
    EXPECT_EQ(Command(name, Address(path), Address(buffer)), 0);
    EXPECT_EQ(CurrentState(), before);
    EXPECT_EQ(std::string(path, sizeof path), pathBefore);
    EXPECT_EQ(std::string(buffer, sizeof buffer), bufferBefore);
  }
}

// Names that are prefixes of one another each reach their own row.
TEST_F(CommandTable, NamesThatShareAPrefixReachTheirOwnRows) {
  struct Case {
    const char* name;
    std::intptr_t a1;
    std::uint32_t sourceBefore, destBefore;
    std::int32_t result;
    std::uint32_t sourceAfter, destAfter;
  };
  // "stringcompresslen2" ignores its argument 3 and answers DestLength, 77. "stringcompress"
  // ignores the 5 in DestLength and allows 3 + 20 = 23 bytes, so the 11-byte stream fits and
  // DestLength becomes 11. "stringcompressbuf" keeps to the 5, answers -5 (zlib's Z_BUF_ERROR) and
  // leaves DestLength at 5.
  const Case cases[] = {
      {"stringcompresslen", 3, 1, 77, 0, 3, 77},
      {"stringcompresslen2", 3, 1, 77, 77, 1, 77},
      {"sourcelen", 3, 1, 77, 0, 3, 77},
      {"destlen", 3, 1, 77, 0, 1, 3},
      {"stringcompress", Address(kAbc), 3, 5, 0, 3, 11},
      {"stringcompressbuf", Address(kAbc), 3, 5, -5, 3, 5},
  };
  std::array<std::uint8_t, 64> buffer{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lengths are stored directly, not through "sourcelen" and "destlen", so a row's result
    // does not depend on other rows of the table.
    SetSourceLength(c.sourceBefore);
    SetDestLength(c.destBefore);
    EXPECT_EQ(Command(c.name, c.a1, Address(buffer.data())), c.result);
    EXPECT_EQ(SourceLength(), c.sourceAfter);
    EXPECT_EQ(DestLength(), c.destAfter);
  }
}

// Levels are compared as unsigned 32-bit numbers with 9; a refused level changes nothing.
TEST_F(CommandTable, LevelCommandsTakeZeroToNineOnly) {
  // No case asks for level 4, so finding it afterwards proves that the level was refused.
  constexpr std::int32_t kLevelBefore = 4;
  struct Case {
    std::int32_t level;
    std::int32_t commandResult;  // "compressionlevel"
    std::int32_t exportResult;   // complevel
    std::int32_t levelAfter;
  };
  // The command answers 0 or 1, while the export answers the level it took, or 10 for a refusal.
  // As an unsigned number -1 is 4294967295, so the one comparison with 9 refuses negative levels
  // too.
  const Case cases[] = {
      {0, 0, 0, 0},    {1, 0, 1, 1},   {5, 0, 5, 5},
      {8, 0, 8, 8},    {9, 0, 9, 9},   {10, 1, 10, 4},
      {100, 1, 10, 4}, {-1, 1, 10, 4}, {std::numeric_limits<std::int32_t>::min(), 1, 10, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    SetCompressionLevelCommand(kLevelBefore);
    EXPECT_EQ(Command("compressionlevel", c.level), c.commandResult);
    EXPECT_EQ(CompressionLevel(), c.levelAfter);

    // The command above may have changed the level, so the export needs the starting level again.
    SetCompressionLevelCommand(kLevelBefore);
    EXPECT_EQ(SetCompressionLevelExport(static_cast<std::uint32_t>(c.level)), c.exportResult);
    EXPECT_EQ(CompressionLevel(), c.levelAfter);
  }
}

// A count of threads below 1 is refused and changes nothing; above 64 it is taken as 64.
TEST_F(CommandTable, JobThreadsTakesOneToSixtyFour) {
  // No accepted case ends at 3, so a 3 afterwards means the count was refused.
  constexpr std::int32_t kThreadsBefore = 3;
  struct Case {
    std::int32_t threads;
    std::int32_t result;
    std::int32_t threadsAfter;
  };
  constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();
  const Case cases[] = {{1, 0, 1},      {2, 0, 2}, {64, 0, 64}, {65, 0, 64},
                        {kMost, 0, 64}, {0, 1, 3}, {-1, 1, 3},  {kLeast, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threads);
    SetJobThreadsCommand(kThreadsBefore);
    EXPECT_EQ(Command("jobthreads", c.threads), c.result);
    EXPECT_EQ(JobThreads(), c.threadsAfter);
  }
}

TEST_F(CommandTable, SetFinishedStoresAnyValue) {
  // Each value differs from the one stored before it, starting from the 0 of the reset, so a store
  // that did nothing would show. 5 and -7 must come back as they are, not turned into 1.
  for (const std::int32_t value : {5, 0, -7, 1}) {
    EXPECT_EQ(Command("setfinished", value), 0);
    EXPECT_EQ(Command("getfinished"), value);
  }
}

TEST_F(CommandTable, JobControlCommandsSetPausedAndCancelled) {
  struct Case {
    const char* name;
    std::int32_t pausedBefore;
    std::int32_t pausedAfter, cancelledAfter;
  };
  // "cancel" sets Paused as well as Cancelled. "resume" starts from Paused 1, since from 0 its
  // effect could not be seen.
  const Case cases[] = {{"pause", 0, 1, 0}, {"resume", 1, 0, 0}, {"cancel", 0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole test, so each row needs its own reset. It must come before the
    // store to Paused, which it would otherwise clear.
    ResetEngine();
    Job().Paused.store(c.pausedBefore);
    EXPECT_EQ(Command(c.name), 0);
    EXPECT_EQ(Job().Paused.load(), c.pausedAfter);
    EXPECT_EQ(Job().Cancelled.load(), c.cancelledAfter);
  }
}

// Each command is run from the same starting state with different values of a3; the
// answer, the engine state and the bytes in the caller's buffer must not depend on it.
TEST_F(CommandTable, ThirdArgumentIsNeverRead) {
  std::array<std::uint8_t, 256> buffer{};
  auto observe = [&buffer](const char* name, std::intptr_t a1, std::uint32_t sourceLength, std::intptr_t a3) {
    ResetEngine();
    SetSourceLength(sourceLength);
    SetDestLength(64);
    // The same fill before each run keeps bytes left by an earlier command out of the comparison.
    buffer.fill(0x20);
    const std::int32_t result = Command(name, a1, Address(buffer.data()), a3);
    // The tuple holds copies of the state and the buffer, so a later run that refills the buffer
    // cannot alter a result already taken.
    return std::make_tuple(result, CurrentState(), buffer);
  };
  struct Case {
    const char* name;
    std::intptr_t a1;
    std::uint32_t sourceLength;
  };
  // "compressionlevel" and "jobthreads" appear with an accepted and a refused value, so both of
  // their outcomes are covered. A name outside the table is included too.
  const Case cases[] = {
      {"setfinished", 5, 0},
      {"getfinished", 0, 0},
      {"pause", 0, 0},
      {"resume", 0, 0},
      {"cancel", 0, 0},
      {"compressionlevel", 3, 0},
      {"compressionlevel", 10, 0},
      {"jobthreads", 4, 0},
      {"jobthreads", 0, 0},
      {"status", 0, 0},
      {"getintret", 0, 0},
      {"readerror", 0, 0},
      {"trailinggarbage", 0, 0},
      {"jobcancelled", 0, 0},
      {"getporcentagem", 0, 0},
      {"stringcompresslen", 7, 0},
      {"sourcelen", 7, 0},
      {"destlen", 9, 0},
      {"stringcompresslen2", 0, 0},
      {"stringcompress", Address(kAbc), 3},
      {"stringcompressbuf", Address(kAbc), 3},
      {"stringuncompress", Address(zuv::testing::AbcStream().data()), 11},
      {"getcpuname", Address(buffer.data()), 0},
      {"getbrandstring", Address(buffer.data()), 0},
      {"no such command", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto expected = observe(c.name, c.a1, c.sourceLength, 0);
    // The baseline has a3 at 0. These values would expose its use as a length, a flag or an
    // address; the last is a valid, writable address.
    for (const std::intptr_t a3 : {std::intptr_t{-1}, std::intptr_t{0x5A5A5A5A}, Address(buffer.data())}) {
      EXPECT_EQ(observe(c.name, c.a1, c.sourceLength, a3), expected) << "a3 = " << a3;
    }
  }
}

// Captures the debugger output of this thread while it lives.
class CapturedDebugOutput {
 public:
  CapturedDebugOutput() {
    // The text is static and outlives each object, so what an earlier capture left must go before
    // the hook is set.
    text_.clear();
    platform::SetDebugOutputHook(Append);
  }
  // The hook and the text are shared, so of two captures alive at once, the first to end would
  // stop both.
  ~CapturedDebugOutput() { platform::SetDebugOutputHook(nullptr); }
  // A copy's destructor would remove the hook while the original was still capturing.
  CapturedDebugOutput(const CapturedDebugOutput&) = delete;
  CapturedDebugOutput& operator=(const CapturedDebugOutput&) = delete;

  // Taking the text also empties it, so each call returns only what was written since the last
  // one.
  std::string Take() { return std::exchange(text_, {}); }

 private:
  // The hook is given no object to work on, which is why this function and the text it appends to
  // are static.
  static void Append(const char* text) { text_ += text; }
  static inline std::string text_;
};

TEST(LibraryEvents, EachEventWritesItsOwnDebuggerLine) {
  struct Case {
    platform::LibraryEvent event;
    const char* line;
  };
  const Case cases[] = {
      {platform::LibraryEvent::ProcessAttach, "DLL_PROCESS_ATTACH \n"},
      {platform::LibraryEvent::ThreadAttach, "DLL_THREAD_ATTACH \n"},
      {platform::LibraryEvent::ThreadDetach, "DLL_THREAD_DETACH \n"},
      {platform::LibraryEvent::ProcessDetach, "DLL_PROCESS_DETACH \n"},
  };
  CapturedDebugOutput output;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    OnLibraryEvent(c.event);
    EXPECT_EQ(output.Take(), c.line);
    // Both functions must write the same line. The Take in between has emptied the text, so the
    // first call's output cannot stand in for the second's.
    AnnounceLibraryEvent(c.event);
    EXPECT_EQ(output.Take(), c.line);
  }
  // A value that is none of the four events must write nothing.
  OnLibraryEvent(static_cast<platform::LibraryEvent>(99));
  EXPECT_EQ(output.Take(), "");
}

}  // namespace
}  // namespace zuv::engine
