// The engine's other commands through EngineSession, which uses the real system services:
// the cache goes below XDG_RUNTIME_DIR, and the engine image is the control's resource,
// which this program registers as the control library's build does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "platform/resources.h"
#include "tests/control/control_test_support.h"
#include "tests/support/proc_cpuinfo.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/wait_for.h"
#include "zuv/engine_session.h"

namespace {

using zuv_control_test::Bytes;
using zuv_control_test::ControlTest;

class Session : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    static const Bytes image = zuv_control_test::EngineImage();
    static const bool registered =
        (platform::RegisterResource(platform::kRawDataResource, 1, image.data(), image.size()), true);
    ASSERT_TRUE(registered);
    std::filesystem::permissions(Folder(), std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  }

  // Runs a file job to its end; answers the job's result.
  static std::int32_t RunJob(zuv::EngineSession& session, const std::string& command, const std::string& source,
                             const std::string& destination) {
    EXPECT_EQ(session.CallWithTexts(command, source, destination), 0) << command;
    EXPECT_TRUE(zuv::testing::WaitFor([&] { return session.Call("status") == 0; })) << command << " did not end";
    return session.Call("getintret");
  }

 private:
  const zuv::testing::ScopedVariable runtimeFolder_{"XDG_RUNTIME_DIR", Folder()};
};

// The texts reach the caller whole: the vendor and brand as the kernel reads them, the
// speed as a measured number of megahertz (not "Unavailable", which a processor that
// answers CPUID and the time-stamp counter never gives).
TEST_F(Session, ProcessorTextsAreTheProcessorsOwn) {
  const std::string vendor = zuv::testing::CpuinfoField("vendor_id");
  const std::string model = zuv::testing::CpuinfoField("model name");
  if (vendor.empty() || model.empty()) GTEST_SKIP() << "/proc/cpuinfo names no x86 vendor and model";
  zuv::EngineSession session;
  EXPECT_TRUE(std::filesystem::exists(Folder() + "ZUVSoftware/zuvstring110.zuv"));

  EXPECT_EQ(session.Text("getcpuname"), vendor);
  EXPECT_EQ(vendor.size(), 12u) << vendor;
  EXPECT_EQ(zuv::testing::TrimmedBlanks(session.Text("getbrandstring")), model);
  const std::string speed = session.Text("cpuspeed");
  EXPECT_TRUE(std::regex_match(speed, std::regex("[1-9][0-9]*\\.[0-9]{4} MHz"))) << speed;
}

TEST_F(Session, FileJobsCompressAndRestoreAFile) {
  const std::string source = Folder() + "source.txt";
  const std::string packed = Folder() + "source.txt.gz";
  const std::string restored = Folder() + "restored.txt";
  const std::string content = "a small file for one compression job\n";
  std::ofstream(source, std::ios::binary) << content;

  zuv::EngineSession session;
  EXPECT_EQ(RunJob(session, "compress", source, packed), 0);
  const Bytes gzip = zuv_control_test::ReadFileBytes(packed);
  ASSERT_GE(gzip.size(), 2u);
  EXPECT_EQ(gzip[0], 0x1F);
  EXPECT_EQ(gzip[1], 0x8B);
  EXPECT_EQ(RunJob(session, "uncompress", packed, restored), 0);
  EXPECT_EQ(zuv_control_test::ReadFileBytes(restored), zuv_control_test::BytesOf(content));
}

}  // namespace
