// Calls a function on a stack shifted off its usual 16-byte alignment, as 32-bit Windows
// callers may leave it: that system keeps the stack aligned to 4 bytes only, and vector code
// that counts on more faults there.
#pragma once

#if defined(__i386__) && defined(_WIN32) && defined(__GNUC__)
#define ZUV_TEST_SHIFTED_STACK 1

#include <functional>

namespace zuv::testing {

// Runs work with the stack pointer, at the callee's entry, kShift bytes away from where a
// 16-byte aligned caller leaves it (kShift 0: aligned as usual).
template <int kShift>
void RunOnShiftedStack(const std::function<void()>& work) {
  struct Call {
    void (*run)(const std::function<void()>*);
    const std::function<void()>* work;
  };
  const Call call = {[](const std::function<void()>* w) { (*w)(); }, &work};
  // The stack pointer is kept in esi (preserved across calls), aligned, moved down by
  // 12 + kShift, then the argument's push and the return address's make the entry 16-byte
  // aligned but for kShift.
  asm volatile(
      "mov %%esp, %%esi\n\t"
      "and $-16, %%esp\n\t"
      "sub $(12 + %c[shift]), %%esp\n\t"
      "pushl 4(%[call])\n\t"
      "call *(%[call])\n\t"
      "mov %%esi, %%esp\n\t"
      :
      : [call] "r"(&call), [shift] "i"(kShift)
      : "esi", "eax", "ecx", "edx", "memory", "cc");
}

}  // namespace zuv::testing

#endif
