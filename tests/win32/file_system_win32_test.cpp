// Existence tests as the engine host makes them on Windows: a file search for the exact
// path, with the archive attribute as filter for a file (ordinary files only: no folders,
// hidden or system entries) and the directory attribute for a folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/file_system.h"
#include "tests/win32/program_folder.h"

namespace zuv::win32_test {
namespace {

struct Entry {
  const char* name;
  bool folder;
  DWORD attributes;  // set after the entry is made; 0 leaves it as made
  bool isFile;       // what FileExists answers
  bool isFolder;     // what FolderExists answers, with and without a trailing backslash
};

const Entry kEntries[] = {
    {"plain", false, 0, true, false},
    {"read-only", false, FILE_ATTRIBUTE_READONLY, true, false},
    {"archive", false, FILE_ATTRIBUTE_ARCHIVE, true, false},
    {"hidden", false, FILE_ATTRIBUTE_HIDDEN, false, false},
    {"system", false, FILE_ATTRIBUTE_SYSTEM, false, false},
    {"folder", true, 0, false, true},
    {"hidden-folder", true, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY, false, false},
};

bool MakeEntry(const std::string& path, bool folder) {
  if (folder) return CreateDirectoryA(path.c_str(), nullptr) != 0;
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// Wine keeps the hidden and system attributes in extended attributes of the Unix file.
bool KeepsDosAttributes(const TemporaryFolder& scratch) {
  const std::string probe = scratch.File("probe");
  if (!MakeEntry(probe, false) || !SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_SYSTEM)) return false;
  const bool kept = (GetFileAttributesA(probe.c_str()) & FILE_ATTRIBUTE_SYSTEM) != 0;
  SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_NORMAL);
  return kept;
}

TEST(ExistenceTests, FindOrdinaryFilesAndFoldersByTheirExactPath) {
  const TemporaryFolder scratch;
  if (!KeepsDosAttributes(scratch)) GTEST_SKIP() << "this file system keeps no hidden or system attributes";
  for (const Entry& entry : kEntries) {
    SCOPED_TRACE(entry.name);
    const std::string path = scratch.File(entry.name);
    ASSERT_TRUE(MakeEntry(path, entry.folder));
    if (entry.attributes != 0) {
      ASSERT_TRUE(SetFileAttributesA(path.c_str(), entry.attributes));
    }

    EXPECT_EQ(platform::FileExists(path), entry.isFile);
    EXPECT_EQ(platform::FolderExists(path), entry.isFolder);
    EXPECT_EQ(platform::FolderExists(path + "\\"), entry.isFolder);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // so that the scratch folder can go
  }
}

TEST(ExistenceTests, FindNothingForPatternsOrMissingEntries) {
  const TemporaryFolder scratch;
  ASSERT_TRUE(MakeEntry(scratch.File("present"), true));
  ASSERT_TRUE(MakeEntry(scratch.File("present.txt"), false));
  for (const std::string& path : {scratch.File("pres*"), scratch.File("present.tx?"), scratch.File("absent"),
                                  scratch.File("absent") + "\\present"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(platform::FileExists(path));
    EXPECT_FALSE(platform::FolderExists(path));
  }
}

TEST(ExistenceTests, ADriveRootIsAFolder) {
  char windows[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryA(windows, MAX_PATH), 2u);
  const std::string root = std::string(windows, 2) + "\\";
  EXPECT_TRUE(platform::FolderExists(root));
  EXPECT_FALSE(platform::FileExists(root));
}

}  // namespace
}  // namespace zuv::win32_test
