// Processor information: time-stamp-counter rate, vendor text and brand text.
#pragma once

#include <cstdint>

namespace zuv::engine {

inline constexpr std::size_t kCpuTextCapacity = 256;
inline constexpr char kUnavailable[] = "Unavailable";
inline constexpr char kSpeedUnavailable[] = "Unavailable \n";

// The time-stamp counter, or 0 when reading it raises a processor exception.
std::uint64_t ReadTimeStampCounter();

// CPUID of leaf into registers EAX, EBX, ECX, EDX. 0 on success; 1 when the instruction
// faults (or the processor has none), with all four registers 0.
std::int32_t GuardedCpuid(std::uint32_t leaf, std::uint32_t registers[4]);

// The texts; each answers the address of a buffer that stays valid. The speed is measured
// once per process (one second of busy waiting); vendor and brand are rebuilt each call.
const char* CpuSpeedText();
const char* CpuVendorString();
const char* CpuBrandString();

// Where the measurements come from, so that failing counters and other processors can be
// imitated. Each reader answers false (or 0 for the time-stamp counter) when it fails.
struct SpeedSources {
  std::uint64_t (*timeStampCounter)();
  bool (*counter)(std::int64_t& reading);
  bool (*frequency)(std::int64_t& countsPerSecond);
};
using CpuidReader = std::int32_t (*)(std::uint32_t leaf, std::uint32_t registers[4]);

// The algorithms behind the three texts, writing into text (kCpuTextCapacity bytes).
void MeasureSpeedText(const SpeedSources& sources, char* text);
void BuildVendorText(CpuidReader cpuid, char* text);
void BuildBrandText(CpuidReader cpuid, char* text);

}  // namespace zuv::engine
