// What the processor running this code offers, for the format layer's vector forms (the
// checksum's and the code page's): the one place that asks.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
// x86-64 with GCC or clang: SSE2 is part of every such processor; AVX2 is chosen at run time.
#define ZUV_FORMAT_X86 1
#endif

namespace zuv::format {

#ifdef ZUV_FORMAT_X86
// Whether AVX2 code runs here: the processor has it and the system saves the wide
// registers. Code built for AVX2 may also use POPCNT, which every AVX2 processor has (it
// is checked as well). Asked once.
inline bool ProcessorHasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  }();
  return has;
}
#endif

}  // namespace zuv::format
