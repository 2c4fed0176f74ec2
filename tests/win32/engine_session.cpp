// A short engine session for the debugger-lines test: loads the engine DLL, runs one file
// job, waits until the job's worker thread has ended, and unloads the engine. Exits with 0
// when every step went as expected, otherwise with the number of the step that failed.
#include <windows.h>

#include <tlhelp32.h>

#include <cstddef>
#include <cstdint>
#include <fstream>

#include "platform/call_trampoline.h"
#include "platform/dynamic_library.h"
#include "tests/support/wait_for.h"
#include "tests/win32/owned_handle.h"
#include "tests/win32/program_folder.h"

namespace zuv::win32_test {
namespace {

enum Step { kLoad = 1, kResolve, kStartJob, kJobEnds, kWorkerEnds };

using zuv::testing::WaitFor;

std::intptr_t Address(const void* p) { return reinterpret_cast<std::intptr_t>(p); }

std::size_t ThreadsOfThisProcess() {
  const OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot.IsValid()) return 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  std::size_t count = 0;
  for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  return count;
}

int RunSession() {
  const TemporaryFolder folder;
  const std::string source = folder.File("session.txt");
  const std::string packed = folder.File("session.txt.gz");
  std::ofstream(source, std::ios::binary) << "a file for one compression job\r\n";

  platform::DynamicLibrary engine;
  if (!engine.Load(EnginePath().c_str())) return kLoad;
  void* interface1 = engine.Symbol("interface1");
  if (!interface1) return kResolve;
  // Counted after a first call, so that whatever the system starts for it is counted too.
  platform::CallEntryPoint(interface1, "status", 0, 0, 0);
  const std::size_t threadsBefore = ThreadsOfThisProcess();
  if (platform::CallEntryPoint(interface1, "compress", Address(source.c_str()), Address(packed.c_str()), 0) != 0) {
    return kStartJob;
  }
  if (!WaitFor([&] { return platform::CallEntryPoint(interface1, "status", 0, 0, 0) == 0; })) return kJobEnds;
  // The worker's thread-detach line comes only once its thread has gone.
  if (!WaitFor([&] { return ThreadsOfThisProcess() <= threadsBefore; })) return kWorkerEnds;
  engine.Release();
  return 0;
}

}  // namespace
}  // namespace zuv::win32_test

int main() { return zuv::win32_test::RunSession(); }
