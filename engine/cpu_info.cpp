#include "engine/cpu_info.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/clock.h"
#include "platform/processor_guard.h"
#include "platform/thread.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define ZUV_HAVE_X86 1
#else
#define ZUV_HAVE_X86 0
#endif

namespace zuv::engine {
namespace {

constexpr std::uint32_t kVendorLeaf = 0;
constexpr std::uint32_t kHighestExtendedLeafQuery = 0x80000000u;
constexpr std::uint32_t kFirstBrandLeaf = 0x80000002u;
constexpr std::uint32_t kLastBrandLeaf = 0x80000004u;

// Shared by the whole process: each vendor or brand call rewrites its buffer, so a pointer
// obtained earlier sees the text rebuilt in place.
char g_speedText[kCpuTextCapacity];
char g_vendorText[kCpuTextCapacity];
char g_brandText[kCpuTextCapacity];
std::once_flag g_speedMeasured;

// Stores a register's four bytes, lowest first.
void StoreRegister(char* at, std::uint32_t value) {
  // For example, 0x756E6547 is stored as the characters Genu.
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

#if ZUV_HAVE_X86
// RunGuarded passes on one context pointer, so the leaf and the result array travel together.
struct CpuidCall {
  std::uint32_t leaf;
  std::uint32_t* registers;
};

void ExecuteCpuid(void* context) {
  auto* call = static_cast<CpuidCall*>(context);
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid_count(call->leaf, 0, eax, ebx, ecx, edx);
  call->registers[0] = eax;
  call->registers[1] = ebx;
  call->registers[2] = ecx;
  call->registers[3] = edx;
}

void ExecuteRdtsc(void* context) { *static_cast<std::uint64_t*>(context) = __rdtsc(); }
#endif

}  // namespace

std::uint64_t ReadTimeStampCounter() {
#if ZUV_HAVE_X86
  std::uint64_t count = 0;
  if (!platform::RunGuarded(ExecuteRdtsc, &count)) return 0;
  return count;
#else
  // MeasureSpeedText takes 0 as a failed reading, so the speed is then reported as unavailable.
  return 0;
#endif
}

std::int32_t GuardedCpuid(std::uint32_t leaf, std::uint32_t registers[4]) {
  std::uint32_t result[4] = {0, 0, 0, 0};
#if ZUV_HAVE_X86
  CpuidCall call{leaf, result};
  const bool executed = platform::RunGuarded(ExecuteCpuid, &call);
  if (!executed) std::memset(result, 0, sizeof result);
#else
  (void)leaf;
  const bool executed = false;
#endif
  // Copied on failure too, so the caller's array holds zeros rather than whatever it held before.
  std::memcpy(registers, result, sizeof result);
  return executed ? 0 : 1;
}

void MeasureSpeedText(const SpeedSources& sources, char* text) {
  std::int64_t frequency = 0;
  std::int64_t probe = 0;
  if (sources.timeStampCounter() == 0 || !sources.counter(probe) || !sources.frequency(frequency)) {
    std::snprintf(text, kCpuTextCapacity, "%s", kSpeedUnavailable);
    return;
  }
  std::memset(text, 0, kCpuTextCapacity);
  const int savedPriority = platform::CurrentThreadPriority();
  // At the highest priority other threads are less likely to delay the end of the wait, which
  // would add ticks to the count.
  platform::SetCurrentThreadPriority(platform::HighestThreadPriority());

  std::int64_t current = 0;
  std::int64_t start = 0;
  // start is read after current, so with a rising counter the first difference is not above zero
  // and the wait is not cut short.
  bool counting = sources.counter(current) && sources.counter(start);
  const std::uint64_t first = sources.timeStampCounter();
  // One second of counter time, busy waiting: the interval is taken as exactly 1 s.
  // A counter that stops answering ends the wait (it would never reach the second).
  while (counting && current - start < frequency) counting = sources.counter(current);
  const std::uint64_t second = sources.timeStampCounter();
  platform::SetCurrentThreadPriority(savedPriority);
  if (!counting) {
    std::snprintf(text, kCpuTextCapacity, "%s", kSpeedUnavailable);
    return;
  }

  // 3,000,000,000 ticks in the second give 3000.0000 MHz.
  const auto ticks = static_cast<std::int64_t>(second - first);
  const double megahertz = static_cast<double>(ticks) * 0.000001;
  std::snprintf(text, kCpuTextCapacity, "%0.4f MHz", megahertz);
}

void BuildVendorText(CpuidReader cpuid, char* text) {
  std::memset(text, 0, kCpuTextCapacity);
  std::uint32_t registers[4];
  if (cpuid(kVendorLeaf, registers) != 0) {
    std::strcpy(text, kUnavailable);
    return;
  }
  // EBX, EDX, ECX: the order in which the vendor text reads.
  StoreRegister(text, registers[1]);
  // The twelve characters fill bytes 0 to 11; the memset above supplies the terminator.
  StoreRegister(text + 4, registers[3]);
  StoreRegister(text + 8, registers[2]);
}

void BuildBrandText(CpuidReader cpuid, char* text) {
  std::memset(text, 0, kCpuTextCapacity);
  std::uint32_t registers[4];
  // The query's EAX is the highest extended leaf, so a processor without all three brand leaves
  // stops here.
  if (cpuid(kHighestExtendedLeafQuery, registers) != 0 || registers[0] < kLastBrandLeaf) {
    std::strcpy(text, kUnavailable);
    return;
  }
  char* at = text;
  // Three leaves of four registers give 48 bytes, written from offsets 0, 16 and 32, and the
  // zeroed rest of the buffer ends the text.
  for (std::uint32_t leaf = kFirstBrandLeaf; leaf <= kLastBrandLeaf; ++leaf, at += 16) {
    if (cpuid(leaf, registers) != 0) {
      std::strcpy(text, kUnavailable);
      return;
    }
    for (int r = 0; r < 4; ++r) StoreRegister(at + 4 * r, registers[r]);
  }
}

const char* CpuSpeedText() {
  // Two threads asking first at the same time share one measurement.
  std::call_once(g_speedMeasured, [] {
    const SpeedSources real{ReadTimeStampCounter, platform::QueryCounter, platform::QueryCounterFrequency};
    MeasureSpeedText(real, g_speedText);
  });
  return g_speedText;
}

const char* CpuVendorString() {
  BuildVendorText(GuardedCpuid, g_vendorText);
  return g_vendorText;
}

const char* CpuBrandString() {
  BuildBrandText(GuardedCpuid, g_brandText);
  return g_brandText;
}

}  // namespace zuv::engine
