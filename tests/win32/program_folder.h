// Where the Windows test programs find their neighbours in bin/ (the engine DLL, helper
// programs), and the shared scratch folders for the files they write.
#pragma once

#include <windows.h>

#include <string>

#include "tests/support/temporary_folder.h"

namespace zuv::win32_test {

// The folder of the running program, with its trailing backslash.
inline std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

inline std::string EnginePath() { return ProgramFolder() + "zuvengine.dll"; }

// Scratch folders for the files the programs write.
using zuv::testing::TemporaryFolder;

}  // namespace zuv::win32_test
