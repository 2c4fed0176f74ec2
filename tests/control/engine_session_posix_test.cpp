// The engine's other commands through EngineSession, which uses the real system services:
// the cache goes below XDG_RUNTIME_DIR, and the engine image is the control's resource,
// which this program registers as the control library's build does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "control_test_support.h"
#include "platform/resources.h"
#include "scoped_variable.h"
#include "wait_for.h"
#include "zuv/engine_session.h"

namespace {

using zuv_control_test::Bytes;
using zuv_control_test::ControlTest;

class Session : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    static const Bytes image = zuv_control_test::EngineImage();
    static const bool registered = (platform::RegisterResource(platform::kRawDataResource, 1, image.data(), image.size()), true);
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

TEST_F(Session, ProcessorVendorTextIsNotEmpty) {
  zuv::EngineSession session;
  EXPECT_FALSE(session.Text("getcpuname").empty());
  EXPECT_TRUE(std::filesystem::exists(Folder() + "ZUVSoftware/zuvstring110.zuv"));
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
