// The engine's debugger lines as a debugger sees them: a short engine session
// (engine_session.exe) runs as a debuggee, and its OUTPUT_DEBUG_STRING events are
// collected with the thread that wrote each one.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tests/win32/owned_handle.h"
#include "tests/win32/program_folder.h"

namespace zuv::win32_test {
namespace {

constexpr DWORD kEventTimeoutMilliseconds = 60000;

struct DebugLine {
  DWORD thread;
  std::string text;
};

struct DebuggedRun {
  bool ended = false;
  DWORD exitCode = 0;
  DWORD mainThread = 0;
  std::vector<DebugLine> lines;
};

std::string ReadDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info) {
  std::string text(info.nDebugStringLength, '\0');
  SIZE_T read = 0;
  if (info.fUnicode || !ReadProcessMemory(process, info.lpDebugStringData, text.data(), text.size(), &read)) return {};
  text.resize(read);
  return text.substr(0, text.find('\0'));
}

// The debugger receives a handle to each image file loaded in the debuggee, and owns it.
void CloseImageFile(HANDLE file) {
  if (file) CloseHandle(file);
}

// Runs program under this process as its debugger until it exits.
DebuggedRun RunUnderDebugger(const std::string& program) {
  DebuggedRun run;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  std::string commandLine = "\"" + program + "\"";
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                      nullptr, &startup, &started)) {
    return run;
  }
  const OwnedHandle process(started.hProcess);
  const OwnedHandle mainThread(started.hThread);
  run.mainThread = started.dwThreadId;
  while (!run.ended) {
    DEBUG_EVENT event{};
    if (!WaitForDebugEvent(&event, kEventTimeoutMilliseconds)) {
      TerminateProcess(process.get(), 1);
      DebugActiveProcessStop(started.dwProcessId);
      return run;
    }
    DWORD continueStatus = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT: CloseImageFile(event.u.CreateProcessInfo.hFile); break;
      case LOAD_DLL_DEBUG_EVENT: CloseImageFile(event.u.LoadDll.hFile); break;
      case OUTPUT_DEBUG_STRING_EVENT:
        run.lines.push_back({event.dwThreadId, ReadDebugString(process.get(), event.u.DebugString)});
        break;
      case EXCEPTION_DEBUG_EVENT:
        // The loader's breakpoint is the debugger's to take; everything else is the program's.
        if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
          continueStatus = DBG_EXCEPTION_NOT_HANDLED;
        }
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        run.exitCode = event.u.ExitProcess.dwExitCode;
        run.ended = true;
        break;
      default: break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continueStatus);
  }
  return run;
}

std::vector<DebugLine> EngineLines(const std::vector<DebugLine>& lines) {
  std::vector<DebugLine> engine;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(engine),
               [](const DebugLine& line) { return line.text.starts_with("DLL_"); });
  return engine;
}

TEST(EngineDebugLines, DebuggerSeesTheLoadTheJobThreadAndTheUnload) {
  const DebuggedRun run = RunUnderDebugger(ProgramFolder() + "engine_session.exe");
  ASSERT_TRUE(run.ended) << "the session did not end";
  ASSERT_EQ(run.exitCode, 0u) << "the session failed at step " << run.exitCode;

  const std::vector<DebugLine> lines = EngineLines(run.lines);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front().text, "DLL_PROCESS_ATTACH \n");
  EXPECT_EQ(lines.front().thread, run.mainThread);
  EXPECT_EQ(lines.back().text, "DLL_PROCESS_DETACH \n");
  EXPECT_EQ(lines.back().thread, run.mainThread);

  // Between them only thread lines; the job's worker writes an attach line and later a
  // detach line, both on its own thread.
  const auto inner = std::vector<DebugLine>(lines.begin() + 1, lines.end() - 1);
  for (const DebugLine& line : inner) {
    EXPECT_TRUE(line.text == "DLL_THREAD_ATTACH \n" || line.text == "DLL_THREAD_DETACH \n") << line.text;
  }
  const auto attach = std::find_if(inner.begin(), inner.end(), [&](const DebugLine& line) {
    return line.text == "DLL_THREAD_ATTACH \n" && line.thread != run.mainThread;
  });
  ASSERT_NE(attach, inner.end()) << "no thread-attach line from the job's worker";
  const auto detach = std::find_if(attach, inner.end(), [&](const DebugLine& line) {
    return line.text == "DLL_THREAD_DETACH \n" && line.thread == attach->thread;
  });
  EXPECT_NE(detach, inner.end()) << "no thread-detach line from the job's worker";
}

}  // namespace
}  // namespace zuv::win32_test
