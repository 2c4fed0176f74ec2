// File jobs against POSIX-only counterparts: /dev/full, the gzip and pigz tools, and named
// pipes, whose reader decides how far a job can get.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/engine/file_jobs_test_support.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;

// --- Destinations that cannot be written ------------------------------------------------

struct FullDiskCase {
  friend void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  bool compress;
  std::size_t size;  // small: the failure shows only when the file is closed
  std::int32_t threads = 1;
};

class FullDisk : public JobTest, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDisk, EndsWithWriteFailure) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string original = NoiseBytes(GetParam().size);
  const std::string source = folder_.File("source");
  WriteFile(source, GetParam().compress ? original : GzipBytes(original));
  ASSERT_EQ(Command("jobthreads", GetParam().threads), 0);

  EXPECT_EQ(RunJob(GetParam().compress ? "compress" : "uncompress", source, "/dev/full"), 12);
  EXPECT_EQ(Command("getfinished"), 1);
  EXPECT_EQ(Command("readerror"), 0);
}

INSTANTIATE_TEST_SUITE_P(FileJobs, FullDisk,
                         ::testing::Values(FullDiskCase{"CompressSmall", true, 10},
                                           FullDiskCase{"CompressLarge", true, 1 << 20},
                                           FullDiskCase{"CompressSmallOnThreads", true, 10, 4},
                                           FullDiskCase{"CompressLargeOnThreads", true, 1 << 20, 4},
                                           FullDiskCase{"UncompressSmall", false, 10},
                                           FullDiskCase{"UncompressLarge", false, 1 << 20}),
                         CaseName());

// --- Other gzip implementations ---------------------------------------------------------

bool HaveTool(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

struct ToolReadCase {
  friend void PrintTo(const ToolReadCase& c, std::ostream* os) {
    *os << "level " << c.level << ", " << c.threads << " threads";
  }
  int level;
  std::int32_t threads;
};

class ReadByGzipTool : public JobTest, public ::testing::WithParamInterface<ToolReadCase> {};

TEST_P(ReadByGzipTool, GzipReadsWhatTheEngineWrites) {
  if (!HaveTool("gzip")) GTEST_SKIP() << "gzip is not installed";
  const std::string original = CompressibleText(400000) + NoiseBytes(150000);
  const std::string source = folder_.File("source");
  const std::string gzip = folder_.File("source.gz");
  const std::string decoded = folder_.File("decoded");
  WriteFile(source, original);

  ASSERT_EQ(Command("compressionlevel", GetParam().level), 0);
  ASSERT_EQ(Command("jobthreads", GetParam().threads), 0);
  ASSERT_EQ(RunJob("compress", source, gzip), 0);
  ASSERT_EQ(Shell("gzip -dc '" + gzip + "' > '" + decoded + "'"), 0);
  EXPECT_TRUE(SameBytes(ReadFile(decoded), original));
}

INSTANTIATE_TEST_SUITE_P(FileJobs, ReadByGzipTool,
                         ::testing::Values(ToolReadCase{0, 1}, ToolReadCase{1, 1}, ToolReadCase{6, 1},
                                           ToolReadCase{9, 1}, ToolReadCase{0, 2}, ToolReadCase{6, 2},
                                           ToolReadCase{9, 8}),
                         [](const ::testing::TestParamInfo<ToolReadCase>& p) {
                           return "Level" + std::to_string(p.param.level) + "On" + std::to_string(p.param.threads);
                         });

struct ToolCase {
  friend void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  const char* tool;
  const char* arguments;  // compresses the file named after them, keeping it
};

class WrittenByTool : public JobTest, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(WrittenByTool, EngineReadsWhatTheToolWrites) {
  if (!HaveTool(GetParam().tool)) GTEST_SKIP() << GetParam().tool << " is not installed";
  const std::string original = CompressibleText(150000) + NoiseBytes(30000);
  const std::string source = folder_.File("source");
  const std::string restored = folder_.File("restored");
  WriteFile(source, original);
  ASSERT_EQ(Shell(std::string(GetParam().tool) + " " + GetParam().arguments + " '" + source + "'"), 0);

  ASSERT_EQ(RunJob("uncompress", source + ".gz", restored), 0);
  EXPECT_EQ(Command("readerror"), 0);
  EXPECT_TRUE(SameBytes(ReadFile(restored), original));
}

INSTANTIATE_TEST_SUITE_P(FileJobs, WrittenByTool,
                         ::testing::Values(ToolCase{"GzipFast", "gzip", "-k -1"}, ToolCase{"GzipBest", "gzip", "-k -9"},
                                           ToolCase{"GzipNoName", "gzip", "-k -n"}, ToolCase{"Pigz", "pigz", "-k"},
                                           ToolCase{"PigzSmallBlocks", "pigz", "-k -b 32 -p 4"},
                                           ToolCase{"PigzIndependentBlocks", "pigz", "-k -i"},
                                           ToolCase{"PigzBest", "pigz", "-k -11"}),
                         CaseName());

// --- How files are read and written ----------------------------------------------------

// The read and write calls this process has made so far (all its threads), from /proc.
std::uint64_t ReadAndWriteCalls() {
  std::ifstream io("/proc/self/io");
  std::uint64_t calls = 0;
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "syscr:" || key == "syscw:") calls += value;
  }
  return calls;
}

// Jobs read and write their files in large blocks however small their steps are: 8 MiB
// in and out take a few hundred calls, where 4096-byte reads and writes would take 4,000.
class BlockIo : public JobTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BlockIo, EightMebibytesTakeFewCalls) {
  if (!fs::exists("/proc/self/io")) GTEST_SKIP() << "no /proc/self/io";
  const bool compress = GetParam();
  const std::string original = NoiseBytes(8 << 20);
  const std::string source = folder_.File("source");
  const std::string dest = folder_.File("dest");
  WriteFile(source, compress ? original : GzipBytes(original, 1));

  const std::uint64_t before = ReadAndWriteCalls();
  ASSERT_EQ(RunJob(compress ? "compress" : "uncompress", source, dest), 0);
  const std::uint64_t calls = ReadAndWriteCalls() - before;
  EXPECT_LT(calls, 400u) << "read and write calls";
  EXPECT_TRUE(SameBytes(compress ? Gunzip(ReadFile(dest)).data : ReadFile(dest), original));
}

INSTANTIATE_TEST_SUITE_P(FileJobs, BlockIo, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& p) {
  return std::string(p.param ? "Compress" : "Uncompress");
});

// --- Jobs held back by a named pipe -----------------------------------------------------

// A named pipe as a job's destination, with the test as its only reader. A job blocks once
// the pipe is full, so it cannot get further than the test lets it.
class PipeReader {
 public:
  explicit PipeReader(const std::string& path) {
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Opening for reading without waiting lets the job's open for writing succeed at once.
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(fd_, 0);
    fcntl(fd_, F_SETPIPE_SZ, kCapacity);
  }
  ~PipeReader() {
    if (fd_ >= 0) close(fd_);
  }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

  static constexpr int kCapacity = 64 * 1024;

  // Waits until the job has filled at least half of the pipe.
  bool WaitUntilHalfFull() const {
    return WaitFor([this] {
      int waiting = 0;
      return ioctl(fd_, FIONREAD, &waiting) == 0 && waiting >= kCapacity / 2;
    });
  }

  // Reads everything until the job closes its end.
  std::string Drain() const {
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    std::string all;
    char chunk[16384];
    for (;;) {
      const ssize_t count = read(fd_, chunk, sizeof chunk);
      if (count <= 0) break;
      all.append(chunk, static_cast<std::size_t>(count));
    }
    return all;
  }

 private:
  int fd_ = -1;
};

using HeldJobs = JobTest;

// While the pipe holds back the output, a decompression job of a well-compressible file
// has consumed little of its input, and says so, although it has already written many
// times the size of the compressed file.
TEST_F(HeldJobs, DecompressionProgressCountsCompressedBytes) {
  const std::string original(1 << 20, '\0');
  const std::string source = folder_.File("zeros.gz");
  const std::string pipe = folder_.File("pipe");
  const std::string compressed = GzipBytes(original, 9);
  ASSERT_LT(compressed.size(), std::size_t{PipeReader::kCapacity / 2});
  WriteFile(source, compressed);
  PipeReader reader(pipe);

  ASSERT_EQ(StartJob("uncompress", source, pipe), 0);
  ASSERT_TRUE(reader.WaitUntilHalfFull());
  EXPECT_EQ(Command("status"), 1);
  const std::int32_t midway = Command("getporcentagem");
  EXPECT_LT(midway, 50);

  EXPECT_TRUE(SameBytes(reader.Drain(), original));
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(Command("getintret"), 0);
  EXPECT_GE(Command("getporcentagem"), 99);
}

// A cancel that reaches a job in the middle of its work ends it with 0 and leaves what it
// had done: for compression a complete gzip file of a part of the source.
class CancelledJob : public JobTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CancelledJob, LeavesAPartialDestination) {
  const bool compress = GetParam();
  const std::string original = NoiseBytes(16 << 20);
  const std::string source = folder_.File("source");
  const std::string pipe = folder_.File("pipe");
  WriteFile(source, compress ? original : GzipBytes(original, 1));
  PipeReader reader(pipe);
  Command("setfinished", 0);

  ASSERT_EQ(StartJob(compress ? "compress" : "uncompress", source, pipe), 0);
  ASSERT_TRUE(reader.WaitUntilHalfFull());
  Command("cancel");
  const std::string written = reader.Drain();
  ASSERT_TRUE(WaitUntilIdle());

  EXPECT_EQ(Command("getintret"), 0);
  EXPECT_EQ(Command("getfinished"), 1);
  if (compress) {
    const Gunzipped decoded = Gunzip(written);
    EXPECT_TRUE(decoded.complete);
    EXPECT_TRUE(IsStrictPrefix(decoded.data, original));
  } else {
    EXPECT_TRUE(IsStrictPrefix(written, original));
  }
}

INSTANTIATE_TEST_SUITE_P(FileJobs, CancelledJob, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& p) {
  return std::string(p.param ? "Compress" : "Uncompress");
});

}  // namespace
}  // namespace zuv::test
