// Processor information against Linux: the kernel's own reading of the processor, and
// instructions that the kernel closes to a thread (PR_SET_TSC, ARCH_SET_CPUID).
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "engine/command_table.h"
#include "engine/cpu_info.h"
#include "tests/support/proc_cpuinfo.h"

namespace zuv::engine {
namespace {

using zuv::testing::CpuinfoField;
using zuv::testing::TrimmedBlanks;

std::string AskText(const char* command) {
  char buffer[kCpuTextCapacity];
  std::memset(buffer, 'X', sizeof buffer);
  EXPECT_EQ(Dispatch(command, reinterpret_cast<std::intptr_t>(buffer), 0, 0), 0);
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

TEST(CpuInfoLinux, VendorAndBrandAreWhatTheKernelReads) {
  const std::string vendor = CpuinfoField("vendor_id");
  const std::string model = CpuinfoField("model name");
  if (vendor.empty() || model.empty()) GTEST_SKIP() << "/proc/cpuinfo names no x86 vendor and model";
  EXPECT_EQ(AskText("getcpuname"), vendor);
  EXPECT_EQ(TrimmedBlanks(AskText("getbrandstring")), model);
}

// Results gathered on a thread whose time-stamp counter the kernel has closed, asserted on
// the test's own thread. The thread calls nothing that reads the counter itself (clocks).
struct ClosedCounterRun {
  bool closed = false;
  std::uint64_t closedReading = 1;
  std::string speed;
  std::int32_t cpuidResult = 1;
  std::uint64_t reopenedReading = 0;
};

TEST(CpuInfoLinux, ClosedTimeStampCounterReadsZeroAndSpeedIsUnavailable) {
  ClosedCounterRun run;
  std::thread closed([&run] {
    if (prctl(PR_SET_TSC, PR_TSC_SIGSEGV, 0, 0, 0) != 0) return;
    run.closed = true;
    run.closedReading = ReadTimeStampCounter();
    run.speed = AskText("cpuspeed");
    std::uint32_t registers[4];
    run.cpuidResult = GuardedCpuid(0, registers);
    prctl(PR_SET_TSC, PR_TSC_ENABLE, 0, 0, 0);
    run.reopenedReading = ReadTimeStampCounter();
  });
  closed.join();
  if (!run.closed) GTEST_SKIP() << "the kernel does not let a thread close its time-stamp counter";

  EXPECT_EQ(run.closedReading, 0u);
  EXPECT_EQ(run.speed, kSpeedUnavailable);
  EXPECT_EQ(run.cpuidResult, 0);
  EXPECT_NE(run.reopenedReading, 0u);
  // The failed measurement is the answer for the rest of the process, on every thread.
  EXPECT_EQ(AskText("cpuspeed"), kSpeedUnavailable);
  EXPECT_NE(ReadTimeStampCounter(), 0u);
}

constexpr int kArchSetCpuid = 0x1012;  // arch_prctl: 0 makes CPUID fault in this thread

struct FaultingCpuidRun {
  bool faulting = false;
  std::int32_t result = 0;
  std::uint32_t registers[4] = {1, 1, 1, 1};
  std::string vendor;
  std::string brand;
};

TEST(CpuInfoLinux, FaultingCpuidGivesUnavailableTexts) {
  FaultingCpuidRun run;
  std::thread faulting([&run] {
    if (syscall(SYS_arch_prctl, kArchSetCpuid, 0) != 0) return;
    run.faulting = true;
    run.result = GuardedCpuid(0, run.registers);
    run.vendor = AskText("getcpuname");
    run.brand = AskText("getbrandstring");
    syscall(SYS_arch_prctl, kArchSetCpuid, 1);
  });
  faulting.join();
  if (!run.faulting) GTEST_SKIP() << "this processor or kernel cannot make CPUID fault";

  EXPECT_EQ(run.result, 1);
  for (std::uint32_t value : run.registers) EXPECT_EQ(value, 0u);
  EXPECT_EQ(run.vendor, kUnavailable);
  EXPECT_EQ(run.brand, kUnavailable);
}

}  // namespace
}  // namespace zuv::engine
