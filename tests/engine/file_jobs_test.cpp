// Background gzip file jobs, driven through the command table as a host drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/file_jobs.h"
#include "engine/gzip_files.h"
#include "engine/job_state.h"
#include "engine/parallel_gzip.h"
#include "platform/debug_output.h"
#include "platform/thread.h"
#include "tests/engine/file_jobs_test_support.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Each test writes a source file into its own folder, starts a job through the engine's text
// commands, waits until "status" reads 0 and then compares the answers and the destination bytes
// with what is expected. Gzip output is decoded by the Gunzip helper rather than by the engine's
// own uncompress job, so an error shared by both directions cannot cancel out. Tests that need a
// fixed moment swap in a thread starter that holds the worker back, send their requests or change
// the files, and then run the worker themselves. That starter, the held worker and the captured
// debug lines are process-wide, so tests must put them back or clear them.
constexpr std::size_t kChunk = 4096;

// Replaces the way the engine starts its workers for the life of the object.
class ScopedThreadStarter {
 public:
  explicit ScopedThreadStarter(engine::ThreadStarter starter) { engine::SetJobThreadStarter(starter); }
  // Passing nullptr brings back the engine's ordinary way of starting workers; it does not restore
  // a starter set before this object. Two nested objects would therefore leave the outer one
  // without effect once the inner one ends.
  ~ScopedThreadStarter() { engine::SetJobThreadStarter(nullptr); }
  ScopedThreadStarter(const ScopedThreadStarter&) = delete;
  ScopedThreadStarter& operator=(const ScopedThreadStarter&) = delete;
};

// Answers as a system that has no thread left to give: the entry is not called, and the false
// makes the start command answer 1.
bool RefuseWorker(platform::ThreadEntry, void*) { return false; }

// Keeps the worker instead of running it, so a job stays accepted but unstarted.
struct DeferredWorker {
  // Static because a starter receives nothing but the entry and its context, so it has no object
  // of its own to store them in. There is room for one worker: a second accepted job would
  // overwrite the first.
  static inline platform::ThreadEntry entry = nullptr;
  static inline void* context = nullptr;
  // Returning true tells the engine that the worker exists, so "status" reads 1 although no job
  // code has run yet. Whatever a test does before it runs the worker is certain to come before the
  // job's first step.
  static bool Keep(platform::ThreadEntry e, void* c) {
    entry = e;
    context = c;
    return true;
  }
  // A job must have been accepted through Keep before this, as the entry starts out null. The
  // worker runs on a thread of its own, as it would in a host, and the join means that the answers
  // are final on return, without polling. Tests that have to act while the job runs start the
  // thread themselves instead.
  static void RunToEnd() {
    std::thread worker(entry, context);
    worker.join();
  }
};

// --- Round trips -----------------------------------------------------------------------

struct RoundTripCase {
  friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  // A plain function pointer, which the captureless lambdas below convert to. The content is made
  // when the test runs, not when the cases are registered, so large inputs are not kept for the
  // whole run.
  std::string (*content)();
  const char* compressCommand;
  const char* uncompressCommand;
  std::int32_t threads = 1;  // of the compression
};

class RoundTrip : public JobTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTrip, CompressesToGzipAndBack) {
  const std::string original = GetParam().content();
  const std::string source = folder_.File("source.bin");
  const std::string gzip = folder_.File("source.bin.gz");
  const std::string restored = folder_.File("restored.bin");
  WriteFile(source, original);
  ASSERT_EQ(Command("jobthreads", GetParam().threads), 0);

  ASSERT_EQ(RunJob(GetParam().compressCommand, source, gzip), 0);
  EXPECT_EQ(Command("getfinished"), 1);
  EXPECT_EQ(Command("readerror"), 0);
  EXPECT_GE(Command("getporcentagem"), 99);
  const Gunzipped decoded = Gunzip(ReadFile(gzip));
  EXPECT_TRUE(decoded.complete);
  EXPECT_TRUE(SameBytes(decoded.data, original));

  Command("setfinished", 0);
  ASSERT_EQ(RunJob(GetParam().uncompressCommand, gzip, restored), 0);
  EXPECT_EQ(Command("getfinished"), 1);
  EXPECT_EQ(Command("readerror"), 0);
  EXPECT_GE(Command("getporcentagem"), 99);
  EXPECT_TRUE(SameBytes(ReadFile(restored), original));
}

INSTANTIATE_TEST_SUITE_P(
    FileJobs, RoundTrip,
    ::testing::Values(
        RoundTripCase{"OneByte", [] { return std::string("x"); }, "compress", "uncompress"},
        RoundTripCase{"OneChunk", [] { return CompressibleText(kChunk); }, "netcompress", "uncompress"},
        RoundTripCase{"ChunkAndAByte", [] { return CompressibleText(kChunk + 1); }, "compress", "netuncompress"},
        RoundTripCase{"Text", [] { return CompressibleText(300000); }, "netcompress", "netuncompress"},
        RoundTripCase{"Noise", [] { return NoiseBytes(200000); }, "compress", "uncompress"},
        // Several blocks on several threads; decompression stays on one.
        RoundTripCase{"TextOnFourThreads", [] { return CompressibleText(1000000); }, "compress", "uncompress", 4},
        RoundTripCase{"NoiseOnEightThreads", [] { return NoiseBytes(600000); }, "netcompress", "uncompress", 8}),
    CaseName());

using FileJobs = JobTest;

// The name and time a compression writes in its header, on one thread and on several:
// the same header bytes either way (zlib's, with FNAME and MTIME), read back by zlib;
// none of either once both are cleared again, and a name that is too long is refused.
TEST_F(FileJobs, HeaderHoldsTheNameAndTimeThatWereSet) {
  const std::string original = CompressibleText(3 * engine::kParallelBlockSize);
  const std::string source = folder_.File("source");
  WriteFile(source, original);
  const std::string name = "report \xe9t\xe9.csv";  // bytes as they are: ISO 8859-1 here
  constexpr std::uint32_t kTime = 0xF1234567;       // past 2^31: an unsigned field
  const std::string plainHeader = GzipBytes("").substr(0, 10);

  struct Setting {
    const char* name;
    std::uint32_t time;
    std::string header;  // what the member starts with
  };
  const std::string timeBytes = {'\x67', '\x45', '\x23', '\xF1'};
  const Setting settings[] = {
      {name.c_str(), kTime, plainHeader.substr(0, 3) + '\x08' + timeBytes + plainHeader.substr(8) + name + '\0'},
      {name.c_str(), 0, plainHeader.substr(0, 3) + '\x08' + plainHeader.substr(4) + name + '\0'},
      {"", kTime, plainHeader.substr(0, 4) + timeBytes + plainHeader.substr(8)},
      {nullptr, 0, plainHeader},
  };
  for (const Setting& setting : settings) {
    for (const std::int32_t threads : {1, 3}) {
      SCOPED_TRACE(std::string(setting.name ? setting.name : "(null)") + " " + std::to_string(setting.time) + " " +
                   std::to_string(threads));
      ASSERT_EQ(Command("jobheadername", reinterpret_cast<std::intptr_t>(setting.name)), 0);
      ASSERT_EQ(Command("jobheadertime", static_cast<std::int32_t>(setting.time)), 0);
      ASSERT_EQ(Command("jobthreads", threads), 0);
      const std::string gzip = folder_.File("named.gz");
      ASSERT_EQ(RunJob("compress", source, gzip), 0);
      const std::string written = ReadFile(gzip);
      EXPECT_EQ(written.substr(0, setting.header.size()), setting.header);
      const Gunzipped decoded = Gunzip(written);
      EXPECT_TRUE(decoded.complete);
      EXPECT_TRUE(SameBytes(decoded.data, original));
    }
  }
  const std::string tooLong(256, 'n');
  EXPECT_EQ(Command("jobheadername", reinterpret_cast<std::intptr_t>(tooLong.c_str())), 1);
  EXPECT_EQ(Command("jobheadername", reinterpret_cast<std::intptr_t>(tooLong.c_str() + 1)), 0);  // 255 bytes
}

TEST_F(FileJobs, EmptyFileGivesContentlessGzipAndBack) {
  const std::string source = folder_.File("empty");
  const std::string gzip = folder_.File("empty.gz");
  const std::string restored = folder_.File("restored");
  WriteFile(source, "");

  for (const auto& [command, from, to] :
       {std::tuple{"compress", source, gzip}, std::tuple{"uncompress", gzip, restored}}) {
    SCOPED_TRACE(command);
    ASSERT_EQ(StartJob(command, from, to), 0);
    bool percentageStayedZero = true;
    ASSERT_TRUE(WaitFor([&] {
      percentageStayedZero = percentageStayedZero && Command("getporcentagem") == 0;
      return Command("status") == 0;
    }));
    EXPECT_TRUE(percentageStayedZero);
    EXPECT_EQ(Command("getporcentagem"), 0);
    EXPECT_EQ(Command("getintret"), 0);
  }
  const Gunzipped decoded = Gunzip(ReadFile(gzip));
  EXPECT_TRUE(decoded.complete);
  EXPECT_EQ(decoded.data, "");
  ASSERT_TRUE(fs::exists(restored));
  EXPECT_EQ(fs::file_size(restored), 0u);
}

// --- Jobs that cannot do their work ----------------------------------------------------

enum class SourceKind { Missing, Text, Gzip19Bytes, NotGzipMagic, MethodNot8, Gzip };
// Existing is a file with known text that must survive, Fresh a name that must not appear, and
// InMissingFolder a place where no file can be created, whose folder the job must not make either.
enum class DestKind { Existing, Fresh, InMissingFolder };

struct FailureCase {
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  const char* command;
  SourceKind source;
  DestKind dest;
  // The job's result: 7 when the source of a compression cannot be opened, 8 when its gzip file
  // cannot be created, 9 when the source of a decompression is missing or fails the header test,
  // and 11 when the restored file cannot be created.
  std::int32_t expected;
};

// Each bad file departs from a good one in a single respect, so a refusal can be traced to one
// test in the engine. Missing shares the last branch just to complete the switch: its caller
// writes no file for it.
std::string SourceBytes(SourceKind kind) {
  const std::string gzip = GzipBytes(CompressibleText(10000));
  switch (kind) {
    case SourceKind::Text: return CompressibleText(10000);
    // One byte below the 20 that an uncompress job requires, with an intact header, so the length
    // alone is the ground for refusal.
    case SourceKind::Gzip19Bytes: return gzip.substr(0, 19);
    // A gzip file starts with the bytes 1f 8b; here the second is 8c and all that follows is
    // unchanged.
    case SourceKind::NotGzipMagic: return "\x1f\x8c" + gzip.substr(2);
    // The third byte names the compression method, and 8, deflate, is the one that gzip files use.
    // The two magic bytes before it stay right, so the method must be looked at separately.
    case SourceKind::MethodNot8: return gzip.substr(0, 2) + '\x07' + gzip.substr(3);
    case SourceKind::Gzip:
    case SourceKind::Missing: break;
  }
  return gzip;
}

class JobFailure : public JobTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(JobFailure, EndsWithItsCodeAndLeavesTheDestinationAlone) {
  const FailureCase& c = GetParam();
  const std::string source = folder_.File("source");
  if (c.source != SourceKind::Missing) WriteFile(source, SourceBytes(c.source));
  const std::string marker = "an existing destination\n";
  std::string dest = folder_.File("dest");
  if (c.dest == DestKind::Existing) WriteFile(dest, marker);
  if (c.dest == DestKind::InMissingFolder) dest = folder_.File("missing") + "/dest";

  ASSERT_EQ(RunJob(c.command, source, dest), c.expected);
  EXPECT_EQ(Command("getfinished"), 1);
  EXPECT_EQ(Command("readerror"), 0);
  switch (c.dest) {
    case DestKind::Existing: EXPECT_EQ(ReadFile(dest), marker); break;
    case DestKind::Fresh: EXPECT_FALSE(fs::exists(dest)); break;
    case DestKind::InMissingFolder: EXPECT_FALSE(fs::exists(folder_.File("missing"))); break;
  }
}

// 10 (a source that passes the header test but that the gzip reader cannot open) needs the
// file to change between two opens of the same job, which no test can bring about reliably.
INSTANTIATE_TEST_SUITE_P(
    FileJobs, JobFailure,
    ::testing::Values(
        FailureCase{"MissingSource", "compress", SourceKind::Missing, DestKind::Existing, 7},
        FailureCase{"GzipDestInMissingFolder", "compress", SourceKind::Text, DestKind::InMissingFolder, 8},
        FailureCase{"Gzip19Bytes", "uncompress", SourceKind::Gzip19Bytes, DestKind::Fresh, 9},
        FailureCase{"NotGzipMagic", "uncompress", SourceKind::NotGzipMagic, DestKind::Fresh, 9},
        FailureCase{"MethodNot8", "uncompress", SourceKind::MethodNot8, DestKind::Fresh, 9},
        FailureCase{"MissingGzip", "uncompress", SourceKind::Missing, DestKind::Fresh, 9},
        FailureCase{"NotGzipKeepsExisting", "uncompress", SourceKind::NotGzipMagic, DestKind::Existing, 9},
        FailureCase{"PlainDestInMissingFolder", "uncompress", SourceKind::Gzip, DestKind::InMissingFolder, 11}),
    CaseName());

// --- Damaged gzip data -----------------------------------------------------------------

enum class Delivered { Whole, Prefix, Anything };

struct DamageCase {
  friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  // Takes the file by value, so a damage function can alter its own copy and return it.
  std::string (*damage)(std::string gzip);
  // What can be promised about the destination. Damage in the trailer comes after all data, so the
  // data is whole; a cut in the middle leaves the start of it; altered deflate data may decode to
  // other bytes before the error shows, so nothing is compared.
  Delivered delivered;
};

class DamagedGzip : public JobTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedGzip, EndsWithZeroAndReadError) {
  const std::string original = CompressibleText(200000);
  const std::string source = folder_.File("damaged.gz");
  const std::string dest = folder_.File("dest");
  WriteFile(source, GetParam().damage(GzipBytes(original)));

  ASSERT_EQ(RunJob("uncompress", source, dest), 0);
  EXPECT_EQ(Command("readerror"), 1);
  EXPECT_EQ(Command("getfinished"), 1);
  const std::string out = ReadFile(dest);
  if (GetParam().delivered == Delivered::Whole) {
    EXPECT_TRUE(SameBytes(out, original));
  }
  if (GetParam().delivered == Delivered::Prefix) {
    EXPECT_TRUE(IsStrictPrefix(out, original));
  }
}

INSTANTIATE_TEST_SUITE_P(
    FileJobs, DamagedGzip,
    ::testing::Values(
        DamageCase{"InvalidDeflateData",
                   [](std::string g) {
                     // Bits 1-2 of a block header set to 11, the reserved block type.
                     g[10] = static_cast<char>(g[10] | 0x06);
                     return g;
                   },
                   Delivered::Anything},
        DamageCase{"FlippedByteInData",
                   [](std::string g) {
                     g[g.size() / 2] = static_cast<char>(~g[g.size() / 2]);
                     return g;
                   },
                   Delivered::Anything},
        DamageCase{"WrongCrc",
                   [](std::string g) {
                     g[g.size() - 8] = static_cast<char>(g[g.size() - 8] ^ 1);
                     return g;
                   },
                   Delivered::Whole},  // the data comes before the trailer that shows it wrong
        DamageCase{"TruncatedInData", [](std::string g) { return g.substr(0, g.size() / 2); }, Delivered::Prefix},
        DamageCase{"TruncatedTrailer", [](std::string g) { return g.substr(0, g.size() - 4); }, Delivered::Whole}),
    CaseName());

// What may follow a gzip member: more members, whose data is restored too; zeros up to
// the end of the file (a tape's padding of its last block), which are passed over as
// nothing; bytes that start no member, zeros followed by anything included, which are
// ignored and reported by "trailinggarbage"; or the start of a member that is cut short
// or damaged, which is a read error.
struct TrailerCase {
  friend void PrintTo(const TrailerCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  // A std::string and not a C string, because the case of 512 zero bytes would otherwise be empty.
  std::string after;          // the bytes after the first member
  std::string restoredAfter;  // what the job restores from them (without a read error)
  // This flag and the next exclude each other in the cases: bytes that begin like a member but do
  // not complete one are a read error, while bytes that begin differently are garbage. A lone 1f
  // at the end counts as a beginning.
  std::int32_t readError;
  std::int32_t trailingGarbage;
};

class AfterTheMember : public JobTest, public ::testing::WithParamInterface<TrailerCase> {};

TEST_P(AfterTheMember, MembersAreRestoredAndOtherBytesReported) {
  const TrailerCase& c = GetParam();
  const std::string first = CompressibleText(70000);
  const std::string source = folder_.File("source.gz");
  const std::string dest = folder_.File("dest");
  WriteFile(source, GzipBytes(first) + c.after);

  ASSERT_EQ(RunJob("uncompress", source, dest), 0);
  EXPECT_EQ(Command("readerror"), c.readError);
  EXPECT_EQ(Command("trailinggarbage"), c.trailingGarbage);
  const std::string written = ReadFile(dest);
  if (c.readError == 0) {
    EXPECT_TRUE(SameBytes(written, first + c.restoredAfter));
    EXPECT_EQ(Command("getporcentagem"), 100);
  } else {
    EXPECT_TRUE(SameBytes(written.substr(0, first.size()), first));  // the first member, whole
  }
}

// Noise, which deflate can hardly shrink, followed by text that it can. SecondMemberCut keeps the
// first 400 bytes of its member, which is past the 10-byte header and inside the data.
const std::string kSecond = NoiseBytes(300) + CompressibleText(9000);

INSTANTIATE_TEST_SUITE_P(
    FileJobs, AfterTheMember,
    ::testing::Values(TrailerCase{"Nothing", "", "", 0, 0},
                      TrailerCase{"SecondMember", GzipBytes(kSecond, 1), kSecond, 0, 0},
                      TrailerCase{"EmptyMembers", GzipBytes("") + GzipBytes(""), "", 0, 0},
                      TrailerCase{"Text", "not gzip\n", "", 0, 1},
                      TrailerCase{"Zeros", std::string(512, '\0'), "", 0, 0},
                      TrailerCase{"OneZero", std::string(1, '\0'), "", 0, 0},
                      // More zeros than one block of the reader holds.
                      TrailerCase{"ZerosPastABlock", std::string(300000, '\0'), "", 0, 0},
                      TrailerCase{"MemberThenZeros", GzipBytes(kSecond) + std::string(10240, '\0'), kSecond, 0, 0},
                      TrailerCase{"ZerosThenText", std::string(300000, '\0') + "x", "", 0, 1},
                      TrailerCase{"ZerosThenMember", std::string(512, '\0') + GzipBytes(kSecond), "", 0, 1},
                      TrailerCase{"MemberThenText", GzipBytes(kSecond) + "x", kSecond, 0, 1},
                      TrailerCase{"HalfAMagic", "\x1f", "", 1, 0},
                      TrailerCase{"MagicThenJunk", "\x1f\x8bjunk and more junk", "", 1, 0},
                      TrailerCase{"SecondMemberCut", GzipBytes(kSecond).substr(0, 400), "", 1, 0},
                      TrailerCase{"SecondMemberNotDeflate", "\x1f\x8b\x07" + GzipBytes(kSecond).substr(3), "", 1, 0}),
    CaseName());

// A member's header may carry a name, a comment, extra fields and a CRC of its own: the
// job skips them and accepts the member where zlib's gzip reader does (the header CRC's
// low 16 bits right, no reserved flag), however long they are (beyond a read block).
struct HeaderCase {
  friend void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  unsigned char flags;
  std::string fields;  // after the 10 fixed bytes, before the header CRC
  int headerCrc;       // the header CRC's change: 0 right, -1 none, else XORed in
  std::int32_t readError;
};

std::string ExtraField(std::size_t size) {
  return std::string{static_cast<char>(size & 0xFF), static_cast<char>(size >> 8)} + std::string(size, 'e');
}

class MemberHeader : public JobTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(MemberHeader, FieldsAreSkippedAndTheHeaderChecked) {
  const HeaderCase& c = GetParam();
  const std::string original = CompressibleText(50000);
  std::string header = {'\x1f', '\x8b', '\x08', static_cast<char>(c.flags), 1, 2, 3, 4, 0, 3};
  header += c.fields;
  if (c.headerCrc != -1) {
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(header.data()), static_cast<uInt>(header.size())) ^
        static_cast<std::uint32_t>(c.headerCrc));
    header += {static_cast<char>(crc & 0xFF), static_cast<char>((crc >> 8) & 0xFF)};
  }
  const std::string source = folder_.File("source.gz");
  const std::string dest = folder_.File("dest");
  WriteFile(source, header + GzipBytes(original).substr(10));  // zlib's own header has 10 bytes

  ASSERT_EQ(RunJob("uncompress", source, dest), 0);
  EXPECT_EQ(Command("readerror"), c.readError);
  EXPECT_EQ(Command("trailinggarbage"), 0);
  if (c.readError == 0) {
    EXPECT_TRUE(SameBytes(ReadFile(dest), original));
  } else {
    EXPECT_EQ(ReadFile(dest), "");
  }
}

constexpr unsigned char kText = 0x01, kHeaderCrc = 0x02, kExtra = 0x04, kName = 0x08, kComment = 0x10;
const std::string kLongName = std::string(200 * 1024, 'n') + '\0';

INSTANTIATE_TEST_SUITE_P(
    FileJobs, MemberHeader,
    ::testing::Values(
        HeaderCase{"TextFlag", kText, "", -1, 0}, HeaderCase{"Name", kName, "report.csv\0"s, -1, 0},
        HeaderCase{"Comment", kComment, "made by hand\0"s, -1, 0}, HeaderCase{"Extra", kExtra, ExtraField(6), -1, 0},
        HeaderCase{"EveryField", kExtra | kName | kComment | kHeaderCrc, ExtraField(4) + "a\0b\0"s, 0, 0},
        HeaderCase{"HeaderCrcOnly", kHeaderCrc, "", 0, 0}, HeaderCase{"HeaderCrcWrong", kHeaderCrc, "", 0x0100, 1},
        HeaderCase{"LongestExtraLongName", kExtra | kName | kHeaderCrc, ExtraField(65535) + kLongName, 0, 0},
        HeaderCase{"ExtraPastTheEnd", kExtra, "\xff\xffshort", -1, 1}, HeaderCase{"ReservedFlag5", 0x20, "", -1, 1},
        HeaderCase{"ReservedFlag6", 0x40, "", -1, 1}, HeaderCase{"ReservedFlag7", 0x80, "", -1, 1}),
    CaseName());

// Every way of cutting a gzip file short, and of changing one of its bytes, on data of
// different shapes: a job may restore data and report success (result 0, "readerror" 0)
// only when what it wrote is the original. A cut file is never a success, and what it
// leaves in the destination is the start of the original: all of what zlib restores from
// the bytes that are left, none of it held back. The job body runs directly,
// without a worker, so that the hundreds of cases stay quick.
struct ProbeCase {
  friend void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::string (*content)();
};

class DamageProbe : public JobTest, public ::testing::WithParamInterface<ProbeCase> {
 protected:
  struct Outcome {
    std::int32_t result;
    bool readError;
    std::string written;
    // Both conditions are needed, because a job that meets damaged data still has the result 0.
    bool Success() const { return result == 0 && !readError; }
  };

  Outcome Restore(const std::string& gzip) {
    WriteFile(source_, gzip);
    // The values in braces are evaluated from left to right, so the job has finished before
    // "readerror" is asked. Were they arguments of a function call, the order would be open and
    // the flag could be that of the previous probe.
    Outcome outcome{engine::UncompressFile(source_.c_str(), dest_.c_str()), Command("readerror") == 1, {}};
    // A refused job leaves the destination alone, so the file could still hold the output of an
    // earlier probe. In that case written stays empty.
    if (outcome.result == 0) outcome.written = ReadFile(dest_);
    return outcome;
  }

  // Every offset among the first and last 64 bytes, and about 200 spread between them.
  static std::vector<std::size_t> ProbeOffsets(std::size_t size) {
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < size; ++i) {
      // The last condition picks the final offset of each of 200 equal slices. With 1000 bytes a
      // slice is 5 long: 4 * 200 / 1000 is 0 and 5 * 200 / 1000 is 1, so 4 is picked, then 9, 14
      // and so on. That gives 64 + 64 offsets at the ends and 175 between them, 303 in all. In
      // files of up to 200 bytes each offset is picked.
      if (i < 64 || i + 64 >= size || (i * 200 / size) != ((i + 1) * 200 / size)) offsets.push_back(i);
    }
    return offsets;
  }

  // Names the failing offsets in one message, so that a single run shows the whole pattern instead
  // of stopping at the first.
  static std::string Listed(const std::vector<std::size_t>& offsets) {
    std::string text;
    for (const std::size_t offset : offsets) {
      text += ' ';
      text += std::to_string(offset);
    }
    return text;
  }

  const std::string source_ = folder_.File("probe.gz");
  const std::string dest_ = folder_.File("probe");
};

TEST_P(DamageProbe, CutFileIsNeverASuccessAndLeavesWhatItsBytesRestore) {
  const std::string original = GetParam().content();
  const std::string gzip = GzipBytes(original);
  // The uncut file must restore first; otherwise failures below would say nothing about the cuts.
  ASSERT_TRUE(Restore(gzip).Success());

  std::vector<std::size_t> reportedSuccess, notAPrefix, notAllRestored;
  // The offsets serve as lengths here. They run from 0 to one less than the size, so the empty
  // file is among the cuts and the complete file is not.
  for (const std::size_t length : ProbeOffsets(gzip.size())) {
    const std::string cut = gzip.substr(0, length);
    const Outcome outcome = Restore(cut);
    if (outcome.Success()) reportedSuccess.push_back(length);
    // The compare takes as many bytes of the original as were written. Output longer than the
    // original also differs, since the original then has fewer bytes to offer, so bytes added at
    // the end are caught too.
    if (outcome.result == 0 && original.compare(0, outcome.written.size(), outcome.written) != 0) {
      notAPrefix.push_back(length);
    }
    // Files of fewer than 20 bytes are refused before anything is restored.
    if (outcome.result == 0 && outcome.written != Gunzip(cut).data) notAllRestored.push_back(length);
  }
  EXPECT_TRUE(reportedSuccess.empty()) << "of " << gzip.size() << " bytes, cut to:" << Listed(reportedSuccess);
  EXPECT_TRUE(notAPrefix.empty()) << "of " << gzip.size() << " bytes, cut to:" << Listed(notAPrefix);
  EXPECT_TRUE(notAllRestored.empty()) << "of " << gzip.size() << " bytes, cut to:" << Listed(notAllRestored);
}

// Some bytes of a gzip file do not affect the data, such as the modification time in bytes 4 to 7
// of the header. A changed file may therefore succeed, and what counts is that a success goes with
// the original data.
TEST_P(DamageProbe, ChangedByteIsASuccessOnlyWhenTheDataIsIntact) {
  const std::string original = GetParam().content();
  const std::string gzip = GzipBytes(original);

  std::vector<std::size_t> wrongSuccess;
  for (const std::size_t offset : ProbeOffsets(gzip.size())) {
    std::string changed = gzip;
    changed[offset] = static_cast<char>(~changed[offset]);
    const Outcome outcome = Restore(changed);
    if (outcome.Success() && outcome.written != original) wrongSuccess.push_back(offset);
  }
  EXPECT_TRUE(wrongSuccess.empty()) << "of " << gzip.size() << " bytes, changed at:" << Listed(wrongSuccess);
}

INSTANTIATE_TEST_SUITE_P(FileJobs, DamageProbe,
                         ::testing::Values(ProbeCase{"Zeros", [] { return std::string(256 * 1024, '\0'); }},
                                           ProbeCase{"Text", [] { return CompressibleText(100000); }},
                                           // Deflate's 16 KiB input steps end exactly where the data does.
                                           ProbeCase{"TextOf16KiB", [] { return CompressibleText(16384); }},
                                           ProbeCase{"Noise", [] { return NoiseBytes(40000); }},
                                           ProbeCase{"OneByte", [] { return std::string("x"); }}),
                         CaseName());

// --- Compression level -----------------------------------------------------------------

struct LevelCase {
  friend void PrintTo(const LevelCase& c, std::ostream* os) { *os << "level " << c.level; }
  int level;
  unsigned char extraFlags;  // the gzip header's XFL: 2 for the slowest level, 4 for the fastest
  bool stored;               // the first deflate block is a stored block
};

class JobLevel : public JobTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(JobLevel, NextCompressionUsesTheLevel) {
  const std::string original = CompressibleText(64 * 1024);
  const std::string source = folder_.File("source");
  const std::string gzip = folder_.File("source.gz");
  WriteFile(source, original);

  ASSERT_EQ(Command("compressionlevel", GetParam().level), 0);
  ASSERT_EQ(RunJob("compress", source, gzip), 0);
  const std::string written = ReadFile(gzip);
  ASSERT_GT(written.size(), 10u);
  EXPECT_EQ(static_cast<unsigned char>(written[8]), GetParam().extraFlags);
  const int blockType = (static_cast<unsigned char>(written[10]) >> 1) & 3;
  EXPECT_EQ(blockType == 0, GetParam().stored) << "block type " << blockType;
  if (GetParam().stored) {
    EXPECT_GT(written.size(), original.size());
  }
  EXPECT_TRUE(SameBytes(Gunzip(written).data, original));
}

INSTANTIATE_TEST_SUITE_P(FileJobs, JobLevel,
                         ::testing::Values(LevelCase{0, 4, true}, LevelCase{1, 4, false}, LevelCase{6, 0, false},
                                           LevelCase{9, 2, false}),
                         [](const ::testing::TestParamInfo<LevelCase>& p) {
                           return "Level" + std::to_string(p.param.level);
                         });

// --- Starting jobs ---------------------------------------------------------------------

TEST_F(FileJobs, AcceptedJobIsFreshAndStartWhileBusyIsRefused) {
  const std::string original = CompressibleText(20000);
  const std::string source = folder_.File("source");
  const std::string first = folder_.File("first.gz");
  const std::string second = folder_.File("second");
  WriteFile(source, original);
  ASSERT_EQ(RunJob("compress", source, first), 0);
  ASSERT_GE(Command("getporcentagem"), 99);
  fs::remove(first);
  ScopedThreadStarter deferred(DeferredWorker::Keep);

  Command("setfinished", 5);
  ASSERT_EQ(StartJob("compress", source, first), 0);
  ASSERT_EQ(Command("status"), 1);
  EXPECT_EQ(Command("getporcentagem"), 0);  // the last job's progress is gone
  for (const char* command : {"compress", "netcompress", "uncompress", "netuncompress"}) {
    EXPECT_EQ(StartJob(command, first, second), 1) << command;
  }
  EXPECT_EQ(Command("status"), 1);
  EXPECT_EQ(Command("getfinished"), 5);

  // The worker that runs is the first job's, with its direction and its paths.
  DeferredWorker::RunToEnd();
  EXPECT_EQ(Command("status"), 0);
  EXPECT_EQ(Command("getintret"), 0);
  EXPECT_TRUE(SameBytes(Gunzip(ReadFile(first)).data, original));
  EXPECT_FALSE(fs::exists(second));
}

struct PathCase {
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::size_t sourceLength;
  std::size_t destLength;
  std::int32_t expected;  // answer of the start command
};

class JobPathLength : public JobTest, public ::testing::WithParamInterface<PathCase> {
 protected:
  // A path inside the test's folder of exactly length characters.
  std::string PathOfLength(std::size_t length, char fill) const {
    std::string path = folder_.File("");
    if (path.back() != '/' && path.back() != '\\') path += '/';
    EXPECT_LT(path.size(), length);
    path.append(length - path.size(), fill);
    return path;
  }
};

TEST_P(JobPathLength, PathsBeyond255CharactersStartNothing) {
  const std::string source = PathOfLength(GetParam().sourceLength, 's');  // does not exist
  const std::string dest = PathOfLength(GetParam().destLength, 'd');
  ASSERT_EQ(RunJob("uncompress", folder_.File("missing.gz"), folder_.File("out")), 9);
  Command("setfinished", 5);

  ASSERT_EQ(StartJob("compress", source, dest), GetParam().expected);
  if (GetParam().expected == 0) {
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Command("getintret"), 7);  // the job ran: its source does not exist
    EXPECT_EQ(Command("getfinished"), 1);
  } else {
    EXPECT_EQ(Command("status"), 0);
    EXPECT_EQ(Command("getintret"), 9);
    EXPECT_EQ(Command("getfinished"), 5);
  }
}

INSTANTIATE_TEST_SUITE_P(FileJobs, JobPathLength,
                         ::testing::Values(PathCase{"SourceOf256", 256, 200, 1}, PathCase{"DestOf256", 200, 256, 1},
                                           PathCase{"BothOf255", 255, 255, 0}),
                         CaseName());

// A compression job measures its source when it opens it. When fewer bytes arrive (another
// program cut the file short meanwhile) the gzip file holds only a part of the data, and
// the job ends with 7, the source could not be read.
TEST_F(FileJobs, SourceThatShrinksWhileCompressedEndsWithSeven) {
  const std::string original = NoiseBytes(1 << 20);
  const std::string source = folder_.File("source");
  const std::string gzip = folder_.File("source.gz");
  WriteFile(source, original);
  ScopedThreadStarter deferred(DeferredWorker::Keep);

  ASSERT_EQ(StartJob("compress", source, gzip), 0);
  Command("pause");  // one chunk per 50 ms, so the job is still near the start when cut
  std::thread worker(DeferredWorker::entry, DeferredWorker::context);
  EXPECT_TRUE(WaitFor([] { return Command("getporcentagem") > 0; }));
  fs::resize_file(source, original.size() / 2);
  Command("resume");
  worker.join();

  EXPECT_EQ(Command("getintret"), 7);
  const Gunzipped decoded = Gunzip(ReadFile(gzip));
  EXPECT_TRUE(decoded.complete);
  EXPECT_TRUE(SameBytes(decoded.data, original.substr(0, original.size() / 2)));
}

// A destination that is the source itself would be emptied before the job reads it: the
// start command refuses such a job, however the two names reach the one file, and leaves
// the file and the engine as they were.
enum class Alias { SamePath, OtherSpelling, DestIsSymbolicLink, SourceIsSymbolicLink, HardLink };

struct SameFileCase {
  friend void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  const char* command;
  Alias alias;
};

class SameFile : public JobTest, public ::testing::WithParamInterface<SameFileCase> {};

TEST_P(SameFile, StartIsRefusedAndTheFileKept) {
  const SameFileCase& c = GetParam();
  const std::string content =
      std::string(c.command) == "compress" ? CompressibleText(20000) : GzipBytes(CompressibleText(20000));
  const std::string file = folder_.File("file");
  const std::string other = folder_.File("other");
  WriteFile(file, content);
  std::string source = file;
  std::string dest = file;
  std::error_code error;
  switch (c.alias) {
    case Alias::SamePath: break;
    case Alias::OtherSpelling: dest = (folder_.Path() / "." / "file").string(); break;
    case Alias::DestIsSymbolicLink:
      fs::create_symlink(file, other, error);
      dest = other;
      break;
    case Alias::SourceIsSymbolicLink:
      fs::create_symlink(file, other, error);
      source = other;
      break;
    case Alias::HardLink:
      fs::create_hard_link(file, other, error);
      dest = other;
      break;
  }
  if (error) GTEST_SKIP() << "no link: " << error.message();
  Command("setfinished", 5);

  EXPECT_EQ(StartJob(c.command, source, dest), 1);
  EXPECT_EQ(Command("status"), 0);
  EXPECT_EQ(Command("getfinished"), 5);
  EXPECT_TRUE(SameBytes(ReadFile(file), content));
}

INSTANTIATE_TEST_SUITE_P(
    FileJobs, SameFile,
    ::testing::Values(SameFileCase{"CompressSamePath", "compress", Alias::SamePath},
                      SameFileCase{"UncompressSamePath", "uncompress", Alias::SamePath},
                      SameFileCase{"NetcompressOtherSpelling", "netcompress", Alias::OtherSpelling},
                      SameFileCase{"CompressIntoSymbolicLink", "compress", Alias::DestIsSymbolicLink},
                      SameFileCase{"UncompressFromSymbolicLink", "netuncompress", Alias::SourceIsSymbolicLink},
                      SameFileCase{"CompressIntoHardLink", "compress", Alias::HardLink},
                      SameFileCase{"UncompressIntoHardLink", "uncompress", Alias::HardLink}),
    CaseName());

// The worker looks again once it has opened the source: a destination that has become a
// link to the source since the start command answered ends the job before it is created.
class DestinationBecomesTheSource : public JobTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DestinationBecomesTheSource, JobEndsWithItsDestinationCode) {
  const bool compress = GetParam();
  const std::string content = compress ? CompressibleText(20000) : GzipBytes(CompressibleText(20000));
  const std::string source = folder_.File("source");
  const std::string dest = folder_.File("dest");
  WriteFile(source, content);
  ScopedThreadStarter deferred(DeferredWorker::Keep);

  ASSERT_EQ(StartJob(compress ? "compress" : "uncompress", source, dest), 0);
  std::error_code error;
  fs::create_hard_link(source, dest, error);
  DeferredWorker::RunToEnd();
  if (error) GTEST_SKIP() << "no hard link: " << error.message();

  EXPECT_EQ(Command("getintret"), compress ? 8 : 11);
  EXPECT_TRUE(SameBytes(ReadFile(source), content));
}

INSTANTIATE_TEST_SUITE_P(FileJobs, DestinationBecomesTheSource, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "Compress" : "Uncompress");
                         });

TEST_F(FileJobs, WorkerThatCannotBeCreatedLeavesTheEngineIdle) {
  const std::string original = CompressibleText(5000);
  const std::string source = folder_.File("source");
  const std::string gzip = folder_.File("source.gz");
  WriteFile(source, original);
  {
    ScopedThreadStarter refuse(RefuseWorker);
    EXPECT_EQ(StartJob("compress", source, gzip), 1);
    EXPECT_EQ(Command("status"), 0);
    EXPECT_EQ(StartJob("uncompress", gzip, source), 1);
    EXPECT_EQ(Command("status"), 0);
  }
  EXPECT_EQ(RunJob("compress", source, gzip), 0);
  EXPECT_TRUE(SameBytes(Gunzip(ReadFile(gzip)).data, original));
}

// --- Completion signals ----------------------------------------------------------------

TEST_F(FileJobs, FinishedStaysUntilTheHostStoresAnotherValue) {
  const std::string source = folder_.File("source");
  WriteFile(source, CompressibleText(3000));

  ASSERT_EQ(RunJob("compress", source, folder_.File("a.gz")), 0);
  for (const char* command : {"getfinished", "status", "getporcentagem", "getintret", "getfinished"}) {
    Command(command);
  }
  EXPECT_EQ(Command("getfinished"), 1);
  Command("setfinished", 0);
  EXPECT_EQ(Command("getfinished"), 0);
  ASSERT_EQ(RunJob("compress", folder_.File("missing"), folder_.File("b.gz")), 7);
  EXPECT_EQ(Command("getfinished"), 1);
  Command("setfinished", 5);
  EXPECT_EQ(Command("getfinished"), 5);
}

TEST_F(FileJobs, RequestsDoNotCarryOverToTheNextJob) {
  const std::string original = CompressibleText(10 * kChunk);
  const std::string source = folder_.File("source");
  const std::string gzip = folder_.File("source.gz");
  WriteFile(source, original);

  Command("cancel");                     // with no job to act on
  engine::Job().EndedByCancel.store(1);  // as a job stopped by a cancel leaves it
  ASSERT_EQ(RunJob("compress", source, gzip), 0);
  EXPECT_TRUE(SameBytes(Gunzip(ReadFile(gzip)).data, original));
  EXPECT_EQ(Command("jobcancelled"), 0);
  Command("cancel");  // after the job's end: it did not stop it
  EXPECT_EQ(Command("jobcancelled"), 0);
}

// The moment "status" reads 0, the result, the finished flag and the read-error flag are
// those of the job that has just ended, never those of the one before.
TEST_F(FileJobs, StatusZeroMeansEveryAnswerIsFinal) {
  const std::string text = folder_.File("text");
  const std::string gzip = folder_.File("text.gz");
  const std::string damaged = folder_.File("damaged.gz");
  const std::string followed = folder_.File("followed.gz");
  const std::string out = folder_.File("out");
  WriteFile(text, CompressibleText(6000));
  WriteFile(gzip, GzipBytes(CompressibleText(6000)));
  std::string broken = GzipBytes(CompressibleText(6000));
  broken[broken.size() - 8] = static_cast<char>(broken[broken.size() - 8] ^ 1);
  WriteFile(damaged, broken);
  WriteFile(followed, GzipBytes(CompressibleText(6000)) + "garbage");

  struct Round {
    const char* command;
    std::string source;
    std::int32_t result;
    std::int32_t readError;
    std::int32_t trailingGarbage;
  };
  const Round rounds[] = {{"compress", text, 0, 0, 0},
                          {"uncompress", followed, 0, 0, 1},
                          {"compress", folder_.File("missing"), 7, 0, 0},
                          {"uncompress", damaged, 0, 1, 0},
                          {"uncompress", followed, 0, 0, 1},
                          {"uncompress", text, 9, 0, 0},
                          {"uncompress", gzip, 0, 0, 0}};
  for (int repeat = 0; repeat < 20; ++repeat) {
    for (const Round& round : rounds) {
      Command("setfinished", 0);
      ASSERT_EQ(StartJob(round.command, round.source, out), 0);
      ASSERT_TRUE(WaitUntilIdle());
      ASSERT_EQ(Command("getintret"), round.result) << round.command << " " << round.source;
      ASSERT_EQ(Command("getfinished"), 1);
      ASSERT_EQ(Command("readerror"), round.readError) << round.command << " " << round.source;
      ASSERT_EQ(Command("trailinggarbage"), round.trailingGarbage) << round.command << " " << round.source;
    }
  }
}

// --- Pause, resume, cancel -------------------------------------------------------------

enum class Request { NeverResumed, Resumed, Cancelled };

struct PauseCase {
  friend void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  bool compress;
  Request request;
  // Sets how long a case lasts: 40 chunks take about 2 seconds when paused to the end, and 400
  // would take about 20, which leaves ample time for a cancel to arrive in the middle.
  std::size_t chunks;        // of the source; a paused job moves one chunk per 50 milliseconds
  std::int32_t threads = 1;  // of a compression
};

class PausedJob : public JobTest, public ::testing::WithParamInterface<PauseCase> {};

// The request is sent while the job is accepted but its worker not yet running, so the
// job is paused from its first chunk on, however the threads are scheduled.
TEST_P(PausedJob, RunsSlowlyToItsEndOrStopsWhenCancelled) {
  const PauseCase& c = GetParam();
  const std::string original = CompressibleText(c.chunks * kChunk);
  const std::string source = folder_.File("source");
  const std::string dest = folder_.File("dest");
  WriteFile(source, c.compress ? original : GzipBytes(original));
  Command("setfinished", 0);
  ASSERT_EQ(Command("jobthreads", c.threads), 0);
  ScopedThreadStarter deferred(DeferredWorker::Keep);

  ASSERT_EQ(StartJob(c.compress ? "compress" : "uncompress", source, dest), 0);
  Command("pause");
  if (c.request == Request::Resumed) Command("resume");
  std::thread worker(DeferredWorker::entry, DeferredWorker::context);
  if (c.request == Request::Cancelled) {
    // Past the first block of a job on several threads, which writes whole blocks only.
    const std::int32_t percent =
        c.threads > 1 ? static_cast<std::int32_t>(engine::kParallelBlockSize * 100 / original.size()) + 1 : 1;
    EXPECT_TRUE(WaitFor([percent] { return Command("getporcentagem") >= percent; }));
    Command("cancel");
  }
  worker.join();

  EXPECT_EQ(Command("status"), 0);
  EXPECT_EQ(Command("getintret"), 0);
  EXPECT_EQ(Command("getfinished"), 1);
  EXPECT_EQ(Command("readerror"), 0);
  EXPECT_EQ(Command("jobcancelled"), c.request == Request::Cancelled ? 1 : 0);
  const std::string written = ReadFile(dest);
  const Gunzipped decoded = Gunzip(written);
  if (c.compress) {
    EXPECT_TRUE(decoded.complete);
  }
  const std::string& out = c.compress ? decoded.data : written;
  if (c.request == Request::Cancelled) {
    EXPECT_FALSE(out.empty());
    EXPECT_TRUE(IsStrictPrefix(out, original));
  } else {
    EXPECT_TRUE(SameBytes(out, original));
  }
}

INSTANTIATE_TEST_SUITE_P(FileJobs, PausedJob,
                         ::testing::Values(PauseCase{"CompressNeverResumed", true, Request::NeverResumed, 40},
                                           PauseCase{"UncompressNeverResumed", false, Request::NeverResumed, 40},
                                           PauseCase{"CompressResumed", true, Request::Resumed, 40},
                                           PauseCase{"UncompressResumed", false, Request::Resumed, 40},
                                           PauseCase{"CompressCancelled", true, Request::Cancelled, 400},
                                           PauseCase{"UncompressCancelled", false, Request::Cancelled, 400},
                                           PauseCase{"CompressOnThreadsNeverResumed", true, Request::NeverResumed, 40,
                                                     4},
                                           PauseCase{"CompressOnThreadsCancelled", true, Request::Cancelled, 400, 4}),
                         CaseName());

// --- Progress --------------------------------------------------------------------------

struct PercentageCase {
  friend void PrintTo(const PercentageCase& c, std::ostream* os) { *os << c.done << " of " << c.total; }
  std::int32_t total;
  std::uint32_t done;
  std::int32_t expected;
};

class Percentage : public ::testing::TestWithParam<PercentageCase> {};

// Divides 100 by the total first and multiplies afterwards: for 2 of 3 that is 33.33 * 2 = 66.67,
// truncated to 66. With 97 of 97 the rounded quotient leaves the product just under 100, hence 99.
// Multiplying first would give 100 there.
TEST_P(Percentage, QuotientFirstThenTruncatedAndCapped) {
  EXPECT_EQ(engine::PercentageOf(GetParam().total, GetParam().done), GetParam().expected);
}

constexpr std::int32_t kMaxTotal = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t kMaxDone = std::numeric_limits<std::uint32_t>::max();

INSTANTIATE_TEST_SUITE_P(FileJobs, Percentage,
                         ::testing::Values(PercentageCase{97, 97, 99}, PercentageCase{4096, 4096, 100},
                                           PercentageCase{3, 2, 66}, PercentageCase{200, 3, 1}, PercentageCase{0, 0, 0},
                                           PercentageCase{0, 12345, 0}, PercentageCase{10, 20, 100},
                                           PercentageCase{1, kMaxDone, 100}, PercentageCase{kMaxTotal, kMaxDone, 100},
                                           PercentageCase{kMaxTotal, 1, 0}, PercentageCase{-1, 5, 0}));

// --- Thread notifications --------------------------------------------------------------

std::mutex g_linesMutex;
// Filled by the job's threads while the test reads it, so each access takes the mutex.
std::vector<std::string> g_lines;

void CaptureLine(const char* text) {
  std::lock_guard<std::mutex> lock(g_linesMutex);
  g_lines.emplace_back(text);
}

// Returns a copy made under the lock, so callers can search it while threads go on adding lines.
std::vector<std::string> CapturedLines() {
  std::lock_guard<std::mutex> lock(g_linesMutex);
  return g_lines;
}

void ClearCapturedLines() {
  std::lock_guard<std::mutex> lock(g_linesMutex);
  g_lines.clear();
}

TEST_F(FileJobs, EachJobAnnouncesItsThreadOnceAtStartAndEnd) {
  if (platform::SystemAnnouncesThreads()) {
    GTEST_SKIP() << "the system announces threads to the library itself, not to a test binary";
  }
  const std::string source = folder_.File("source");
  WriteFile(source, CompressibleText(3000));
  ClearCapturedLines();
  platform::SetDebugOutputHook(CaptureLine);

  EXPECT_EQ(RunJob("compress", source, folder_.File("a.gz")), 0);
  EXPECT_EQ(RunJob("compress", folder_.File("missing"), folder_.File("b.gz")), 7);
  // The worker writes its detach line after it has cleared "status".
  const auto count = [](const char* line) {
    const auto lines = CapturedLines();
    return std::count(lines.begin(), lines.end(), std::string(line));
  };
  EXPECT_TRUE(WaitFor([&] { return count("DLL_THREAD_DETACH \n") == 2; }));
  platform::SetDebugOutputHook(nullptr);

  EXPECT_EQ(count("DLL_THREAD_ATTACH \n"), 2);
  EXPECT_EQ(count("DLL_THREAD_DETACH \n"), 2);
  EXPECT_EQ(CapturedLines().size(), 4u);
}

TEST_F(FileJobs, JobOnSeveralThreadsAnnouncesEachOfThem) {
  if (platform::SystemAnnouncesThreads()) {
    GTEST_SKIP() << "the system announces threads to the library itself, not to a test binary";
  }
  const std::string source = folder_.File("source");
  WriteFile(source, CompressibleText(3 * engine::kParallelBlockSize));
  ASSERT_EQ(Command("jobthreads", 3), 0);
  ClearCapturedLines();
  platform::SetDebugOutputHook(CaptureLine);

  EXPECT_EQ(RunJob("compress", source, folder_.File("a.gz")), 0);
  const auto count = [](const char* line) {
    const auto lines = CapturedLines();
    return std::count(lines.begin(), lines.end(), std::string(line));
  };
  EXPECT_TRUE(WaitFor([&] { return count("DLL_THREAD_DETACH \n") == 4; }));  // the worker and its 3 helpers
  platform::SetDebugOutputHook(nullptr);
  EXPECT_EQ(count("DLL_THREAD_ATTACH \n"), 4);
  EXPECT_EQ(CapturedLines().size(), 8u);
}

}  // namespace
}  // namespace zuv::test
