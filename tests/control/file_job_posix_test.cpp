// Typed gzip file jobs (zuv::FileJob) over the real system services.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/control/system_services_test.h"
#include "tests/support/sample_data.h"
#include "tests/support/wait_for.h"
#include "zuv/file_job.h"

namespace {

using zuv_control_test::Bytes;

class FileJobs : public zuv_control_test::SystemServicesTest {
 protected:
  // The file name is fixed, so a second call in one test replaces the first content. The temporary
  // stream closes at the end of its statement, which puts the bytes in the file before a job reads
  // it; binary mode keeps line ends as given.
  std::string WriteSource(const std::string& content) const {
    const std::string path = Folder() + "source.txt";
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
};

TEST_F(FileJobs, GzipThenGunzipRestoresTheFileWithProgressUpTo100) {
  const std::string content(300000, 'z');
  const std::string source = WriteSource(content);
  std::vector<int> seen;
  EXPECT_EQ(zuv::FileJob::Gzip(source, Folder() + "s.gz", 9).Wait([&](int percent) { seen.push_back(percent); }),
            zuv::JobResult::Done);
  // An assertion that stops the test, because back() on an empty vector is undefined.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 100);
  // Equal neighbours count as sorted: a percentage may be reported twice, but progress may not
  // step back.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

  // Held in a variable, unlike the other jobs, so that its state can still be asked after Wait.
  zuv::FileJob back = zuv::FileJob::Gunzip(Folder() + "s.gz", Folder() + "restored.txt");
  EXPECT_EQ(back.Wait(), zuv::JobResult::Done);
  EXPECT_FALSE(back.Running());
  EXPECT_FALSE(back.DataDamaged());
  EXPECT_EQ(zuv_control_test::ReadFileBytes(Folder() + "restored.txt"), zuv_control_test::BytesOf(content));
}

// A job on several threads restores alike; the engine keeps the count, so a job started
// without one must still run on one thread (its member then differs from the blocks').
TEST_F(FileJobs, ThreadsApplyToTheirOwnJobOnly) {
  std::string content;
  for (int line = 0; content.size() < 700000; ++line) content += "line " + std::to_string(line * 7919 % 10007) + "\n";
  const std::string source = WriteSource(content);
  EXPECT_EQ(zuv::FileJob::Gzip(source, Folder() + "blocks.gz", 6, 4).Wait(), zuv::JobResult::Done);
  EXPECT_EQ(zuv::FileJob::Gzip(source, Folder() + "one.gz", 6).Wait(), zuv::JobResult::Done);
  EXPECT_NE(zuv_control_test::ReadFileBytes(Folder() + "blocks.gz"),
            zuv_control_test::ReadFileBytes(Folder() + "one.gz"));
  for (const char* gzip : {"blocks.gz", "one.gz"}) {
    SCOPED_TRACE(gzip);
    EXPECT_EQ(zuv::FileJob::Gunzip(Folder() + gzip, Folder() + "restored.txt").Wait(), zuv::JobResult::Done);
    EXPECT_EQ(zuv_control_test::ReadFileBytes(Folder() + "restored.txt"), zuv_control_test::BytesOf(content));
  }
}

TEST_F(FileJobs, FailuresAreTypedResults) {
  EXPECT_EQ(zuv::FileJob::Gzip(Folder() + "missing", Folder() + "out.gz").Wait(), zuv::JobResult::SourceUnreadable);
  const std::string notGzip = WriteSource("plain text, long enough to have a header's worth of bytes\n");
  EXPECT_EQ(zuv::FileJob::Gunzip(notGzip, Folder() + "out").Wait(), zuv::JobResult::SourceNotGzip);
}

// The engine holds one job's state; each FileJob answers its own once it has ended, and
// its requests no longer reach the job that follows.
TEST_F(FileJobs, EachJobKeepsItsOwnOutcome) {
  const std::string content(2 << 20, 'z');
  const std::string source = WriteSource(content);
  zuv::FileJob done = zuv::FileJob::Gzip(source, Folder() + "done.gz");
  ASSERT_EQ(done.Wait(), zuv::JobResult::Done);
  // Ended unobserved: the next start takes its outcome.
  zuv::FileJob unobserved = zuv::FileJob::Gzip(source, Folder() + "unobserved.gz");
  std::optional<zuv::FileJob> failed;
  ASSERT_TRUE(zuv::testing::WaitFor([&] {
    try {
      failed = zuv::FileJob::Gunzip(Folder() + "missing.gz", Folder() + "out");
      return true;
    } catch (const zuv::ControlError&) {
      return false;  // the job before still runs
    }
  }));
  ASSERT_EQ(failed->Wait(), zuv::JobResult::SourceNotGzip);
  for (const zuv::FileJob* job : {&done, &unobserved}) {
    EXPECT_FALSE(job->Running());
    EXPECT_EQ(job->Result(), zuv::JobResult::Done);
    EXPECT_EQ(job->Percent(), 100);
    EXPECT_FALSE(job->Cancelled());
  }

  zuv::FileJob running = zuv::FileJob::Gzip(source, Folder() + "running.gz");
  running.Pause();
  EXPECT_FALSE(done.Running());
  done.Cancel();
  failed->Pause();
  running.Resume();
  EXPECT_EQ(running.Wait(), zuv::JobResult::Done);
  EXPECT_FALSE(running.Cancelled());
  EXPECT_EQ(done.Result(), zuv::JobResult::Done);
  EXPECT_EQ(failed->Result(), zuv::JobResult::SourceNotGzip);
  zuv::FileJob back = zuv::FileJob::Gunzip(Folder() + "running.gz", Folder() + "restored.txt");
  EXPECT_EQ(back.Wait(), zuv::JobResult::Done);
  EXPECT_EQ(zuv_control_test::ReadFileBytes(Folder() + "restored.txt"), zuv_control_test::BytesOf(content));
}

// A cancel that stops a job is told apart from a complete job: both end with Done.
TEST_F(FileJobs, AJobStoppedByCancelSaysSo) {
  const std::string source = WriteSource(std::string(1 << 20, 'c'));
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    zuv::FileJob stopped = zuv::FileJob::Gzip(source, Folder() + "part.gz", 6, threads);
    stopped.Pause();
    stopped.Cancel();
    EXPECT_EQ(stopped.Wait(), zuv::JobResult::Done);
    EXPECT_TRUE(stopped.Cancelled());
  }
  zuv::FileJob complete = zuv::FileJob::Gzip(source, Folder() + "whole.gz");
  EXPECT_EQ(complete.Wait(), zuv::JobResult::Done);
  complete.Cancel();  // after the end: nothing to stop
  EXPECT_FALSE(complete.Cancelled());

  // The gunzip job restores 1 MiB of one byte in a few steps of up to 128 KiB, and might end
  // before a cancel reaches it; 32 MiB that do not compress take it hundreds of steps, and
  // once paused it creeps on, one short step a beat.
  const std::vector<std::uint8_t> noise = zuv::testing::RandomBytes(32 << 20, 7);
  zuv::FileJob stored =
      zuv::FileJob::Gzip(WriteSource(std::string(noise.begin(), noise.end())), Folder() + "noise.gz", 0);
  ASSERT_EQ(stored.Wait(), zuv::JobResult::Done);
  zuv::FileJob stopped = zuv::FileJob::Gunzip(Folder() + "noise.gz", Folder() + "part");
  stopped.Pause();
  stopped.Cancel();
  EXPECT_EQ(stopped.Wait(), zuv::JobResult::Done);
  EXPECT_TRUE(stopped.Cancelled());
}

TEST_F(FileJobs, AJobTheEngineRefusesRaises5004) {
  const std::string source = WriteSource("x");
  const std::string longPath = Folder() + std::string(300, 'a');
  // Starting alone must raise the error, so no case calls Wait. The cases are a 300-character
  // target name, level 10, zero threads and a 300-character source name.
  for (const auto& start : {std::function<void()>([&] { zuv::FileJob::Gzip(source, longPath); }),
                            std::function<void()>([&] { zuv::FileJob::Gzip(source, Folder() + "o.gz", 10); }),
                            std::function<void()>([&] { zuv::FileJob::Gzip(source, Folder() + "o.gz", 6, 0); }),
                            std::function<void()>([&] { zuv::FileJob::Gunzip(longPath, Folder() + "o"); })}) {
    try {
      start();
      ADD_FAILURE() << "no error raised";
    } catch (const zuv::ControlError& error) {
      EXPECT_EQ(error.Number(), 5004);
    }
  }
}

}  // namespace
