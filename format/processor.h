// What the processor running this code offers, for the format layer's vector forms (the
// checksum's and the code page's): the one place that asks.
#pragma once

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// x86 with GCC or clang: the vector forms are compiled for their instruction sets one
// function at a time and chosen at run time.
#define ZUV_FORMAT_X86 1
#endif

namespace zuv::format {

#ifdef ZUV_FORMAT_X86
// Whether SSE2 code runs here. Every x86-64 processor has it; a 32-bit build runs on
// processors that may not, so there it is asked, once.
inline bool ProcessorHasSse2() {
#ifdef __x86_64__
  return true;
#else
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") != 0;
  }();
  return has;
#endif
}

// Whether AVX2 code runs here: the processor has it and the system saves the wide
// registers. Code built for AVX2 may also use POPCNT, which every AVX2 processor has (it
// is checked as well); every AVX2 processor has SSE2 too. Asked once.
inline bool ProcessorHasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  }();
  return has;
}
#endif

}  // namespace zuv::format
