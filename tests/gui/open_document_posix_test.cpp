// Opening a document: xdg-open from PATH, with the target as its only argument and the
// given working folder, and nothing left to reap.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/modal_form.h"
#include "tests/gui/gui_test_support.h"

namespace zuv::test {
namespace {

// No child of this process is left, running or as a zombie.
bool NoChildrenLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

struct OpenCase {
  const char* name;
  std::string target;
  friend void PrintTo(const OpenCase& tested, std::ostream* out) { *out << tested.name; }
};

// A stand-in xdg-open first on PATH.
class WithFakeOpener : public ::testing::Test {
 protected:
  FakeOpener opener_;
  ScopedVariable path_{"PATH", opener_.SearchPath()};
};

class OpenDocument : public WithFakeOpener, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenDocument, StartsXdgOpenWithTheTargetInTheRoot) {
  platform::OpenWithSystemProgram(GetParam().target, "/");
  EXPECT_TRUE(NoChildrenLeft());

  const auto runs = opener_.WaitForRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].folder, "/");
  EXPECT_EQ(runs[0].argumentCount, 1);
  EXPECT_EQ(runs[0].arguments, std::vector<std::string>{GetParam().target});
}

INSTANTIATE_TEST_SUITE_P(Gui, OpenDocument,
                         ::testing::Values(OpenCase{"Web", "https://zuv.example/"},
                                           OpenCase{"Mail", "mailto:help@zuv.example"},
                                           // A shell would split this, expand it and run the command in it.
                                           OpenCase{"ShellCharacters", "a b;c $(d) `e` \"q\" 'r' * ~ $HOME &"}),
                         CaseName());

TEST_F(WithFakeOpener, NoShellSeesTheTarget) {
  const TemporaryFolder folder;
  platform::OpenWithSystemProgram("x;touch shell-ran $(touch shell-ran)", folder.Path().string());
  ASSERT_EQ(opener_.WaitForRuns(1).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder.File("shell-ran")));
}

TEST_F(WithFakeOpener, StartsInTheGivenFolder) {
  const TemporaryFolder folder;
  platform::OpenWithSystemProgram("https://zuv.example/", folder.Path().string());
  const auto runs = opener_.WaitForRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].folder, std::filesystem::canonical(folder.Path()).string());
}

// A pipe this process holds would otherwise stay open as long as the browser runs.
TEST_F(WithFakeOpener, LeavesThisProcessesFilesBehind) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const ScopedVariable watched("ZUV_WATCHED_FD", std::to_string(ends[1]));
  platform::OpenWithSystemProgram("https://zuv.example/", "/");
  close(ends[0]);
  close(ends[1]);
  const auto runs = opener_.WaitForRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FALSE(runs[0].watchedFdOpen);
  EXPECT_EQ(runs[0].standardInput, "/dev/null");
}

TEST(OpenDocumentWithoutOpener, ReturnsQuietly) {
  const TemporaryFolder empty;
  const ScopedVariable path("PATH", empty.Path().string());
  platform::OpenWithSystemProgram("https://zuv.example/", "/");
  EXPECT_TRUE(NoChildrenLeft());
}

}  // namespace
}  // namespace zuv::test
