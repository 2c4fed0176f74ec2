// The processor guard on Windows: a faulting instruction is caught by a vectored exception
// handler and answers false, as often as it happens and on any thread; exceptions that are
// not processor faults, and every exception outside guarded code, go on to their handlers.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "platform/processor_guard.h"

namespace zuv::win32_test {
namespace {

void IllegalInstruction(void*) { asm volatile("ud2"); }
void PrivilegedInstruction(void*) { asm volatile("hlt"); }
void WriteToAddressZero(void*) { asm volatile("movl $0, 0" ::: "memory"); }
void DivideByZero(void*) { asm volatile("xorl %%ecx, %%ecx\n\tdivl %%ecx" ::: "eax", "ecx", "edx"); }
void StoreAnswer(void* context) { *static_cast<int*>(context) = 42; }

struct Fault {
  const char* name;
  platform::GuardedCode code;
};

constexpr Fault kFaults[] = {
    {"illegal instruction", IllegalInstruction},
    {"privileged instruction", PrivilegedInstruction},
    {"access violation", WriteToAddressZero},
    {"integer division by zero", DivideByZero},
};

constexpr DWORD kTestException = 0xE0005A01;

// Counts the exceptions it sees and lets a raised one return; registered last, so it
// sees only what earlier handlers (the guard's among them) pass on.
std::atomic<int> g_seen{0};
LONG CALLBACK CountAndContinue(EXCEPTION_POINTERS* exception) {
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  if (code != kTestException && code != EXCEPTION_ILLEGAL_INSTRUCTION) return EXCEPTION_CONTINUE_SEARCH;
  ++g_seen;
  return EXCEPTION_CONTINUE_EXECUTION;
}

class LastHandler {
 public:
  LastHandler() : handle_(AddVectoredExceptionHandler(0, CountAndContinue)) { g_seen = 0; }
  ~LastHandler() { RemoveVectoredExceptionHandler(handle_); }
  LastHandler(const LastHandler&) = delete;
  LastHandler& operator=(const LastHandler&) = delete;

 private:
  void* handle_;
};

void RaiseTestException(void*) { RaiseException(kTestException, 0, 0, nullptr); }

TEST(ProcessorGuardWindows, CodeThatCompletesAnswersTrue) {
  int answer = 0;
  EXPECT_TRUE(platform::RunGuarded(StoreAnswer, &answer));
  EXPECT_EQ(answer, 42);
}

TEST(ProcessorGuardWindows, EveryProcessorFaultAnswersFalse) {
  for (const Fault& fault : kFaults) EXPECT_FALSE(platform::RunGuarded(fault.code, nullptr)) << fault.name;
}

TEST(ProcessorGuardWindows, RepeatedFaultsOnTwoThreadsAreEachCaught) {
  constexpr int kRounds = 2000;
  std::atomic<int> caught{0};
  auto faultRepeatedly = [&] {
    for (int round = 0; round < kRounds; ++round) caught += platform::RunGuarded(IllegalInstruction, nullptr) ? 0 : 1;
  };
  std::thread other(faultRepeatedly);
  faultRepeatedly();
  other.join();
  EXPECT_EQ(caught.load(), 2 * kRounds);
  int answer = 0;
  EXPECT_TRUE(platform::RunGuarded(StoreAnswer, &answer));
}

TEST(ProcessorGuardWindows, SoftwareExceptionsInsideTheGuardGoOn) {
  const LastHandler handler;
  EXPECT_TRUE(platform::RunGuarded(RaiseTestException, nullptr));
  EXPECT_EQ(g_seen.load(), 1);
}

TEST(ProcessorGuardWindows, NoHandlerIsLeftBehind) {
  EXPECT_FALSE(platform::RunGuarded(IllegalInstruction, nullptr));
  const LastHandler handler;
  RaiseException(EXCEPTION_ILLEGAL_INSTRUCTION, 0, 0, nullptr);
  EXPECT_EQ(g_seen.load(), 1);
}

}  // namespace
}  // namespace zuv::win32_test
