// The quick loop for processors whose registers are 32 bits. deflate_internal.h's loop keeps
// its bits in 64 bits, which such a processor holds in two registers, each shift and mask
// done twice, with too few registers left for the rest; this one keeps them in a register's
// width: each refill brings at least 24 bits, which hold one or two literals, or a length
// code and its extra bits, with a refill before the distance. Internal to the engine.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/deflate_internal.h"

// Builds whose pointers are 32 bits (and so their registers) take this loop; a build of the
// decoders with ZUV_DECODER_QUICK32 set to 1 takes it on any processor, which lets the tests
// and a fuzzer run it on a 64-bit one.
#ifndef ZUV_DECODER_QUICK32
#if UINTPTR_MAX <= 0xFFFFFFFFu
#define ZUV_DECODER_QUICK32 1
#else
#define ZUV_DECODER_QUICK32 0
#endif
#endif

namespace zuv::engine::inflate_detail {

inline std::uint32_t LoadLittle32(const std::uint8_t* at) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  } else {
    return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
           (std::uint32_t{at[3]} << 24);
  }
}

// Copies a match as CopyMatchQuickly does, in 4-byte words, which is what a 32-bit
// processor without vector registers moves at once: from 8 bytes back or more, 8 bytes a
// step (writing up to 7 bytes past the match), each read lying wholly in bytes written
// before it; closer sources repeat a pattern as CopyMatchQuickly repeats it. Matches are
// mostly short: a step more costs less than CopyMatchQuickly's 48 bytes at least.
inline void CopyMatchInWords(std::uint8_t* out, std::size_t distance, std::size_t length) {
  if (distance < 8) {
    CopyMatchQuickly(out, distance, length);
    return;
  }
  const std::uint8_t* from = out - distance;
  std::uint8_t* const end = out + length;
  const auto copy8 = [](std::uint8_t* to, const std::uint8_t* source) {
    std::uint32_t low, high;
    std::memcpy(&low, source, 4);
    std::memcpy(&high, source + 4, 4);
    std::memcpy(to, &low, 4);
    std::memcpy(to + 4, &high, 4);
  };
  do {
    copy8(out, from);
    out += 8;
    from += 8;
  } while (out < end);
}
static_assert(7 <= kCopyOverrun);

// The input the 32-bit loop may read after it checked what is left: four refills at most
// (before a code, before its distance, within a long distance code, and after the match),
// each a 4-byte load after which the reader has moved on by up to 3 bytes.
inline constexpr std::ptrdiff_t kQuick32StepInput = 3 + 3 + 3 + 4;

// QuickSymbols with a 32-bit buffer, to the same contract: the same answers, the reader's
// and the destination's state the same, only what zlib writes written before a code it
// refuses, and no more than kCopyOverrun bytes written past a match. The reader's whole bytes
// beyond 31 bits go back to the input first, down to no earlier than inBegin (the first byte
// still in memory); a reader holding more bits than that allows answers kCareful at once.
// At the top of the loop the buffer holds at least 24 bits: two literals of the root table
// (10 bits each at most), or a length code with its extra bits (15 + 5); a refill follows
// the length, and another a distance code whose bits and extra bits (15 + 13) the buffer
// does not hold whole. After a match the buffer is refilled and the next code looked up
// before the copy: the copy's stores could reach any byte as far as the compiler knows, so
// that the lookup could not move above them, and would wait for the copy.
template <typename HasRoom>
[[gnu::always_inline]] inline Step QuickSymbols32(BitReader::Words& words, const std::uint8_t* const inBegin,
                                                  const std::uint8_t* const inEnd, std::uint8_t*& outRef,
                                                  const std::uint8_t* const outBegin, const Codes& codes,
                                                  HasRoom& hasRoom) {
  if (inEnd - words.next < kQuick32StepInput) return Step::kCareful;
  const unsigned givenBack =
      std::min<unsigned>(words.count >> 3, static_cast<unsigned>(std::min<std::ptrdiff_t>(words.next - inBegin, 8)));
  if (words.count - 8 * givenBack > 31) return Step::kCareful;
  const std::uint8_t* next = words.next - givenBack;
  unsigned count = words.count - 8 * givenBack;
  // The bits above count are zero or the stream's own bits there, as in the 64-bit reader.
  std::uint32_t buffer = static_cast<std::uint32_t>(words.buffer);
  std::uint8_t* out = outRef;
  const Entry* const literals = codes.literals;
  const Entry* const distances = codes.distances;
  constexpr std::uint32_t literalMask = (1u << kLiteralRootBits) - 1;
  constexpr std::uint32_t distanceMask = (1u << kDistanceRootBits) - 1;
  const std::uint8_t* const lastStepInput = inEnd - kQuick32StepInput;
  const auto mask = [](unsigned bits) { return (std::uint32_t{1} << bits) - 1; };
  const auto drop = [&](unsigned bits) {
    buffer >>= bits;
    count -= bits;
  };
  // count is at most 31 before and from 24 to 31 after.
  const auto refill = [&] {
    buffer |= LoadLittle32(next) << count;
    next += (31 - count) >> 3;
    count |= 24;
  };
  const auto canGoOn = [&] { return next <= lastStepInput && hasRoom(out); };
  if (!hasRoom(out)) {
    words.next = next;
    words.buffer = buffer;
    words.count = count;
    return Step::kCareful;
  }
  refill();
  Entry entry = literals[buffer & literalMask];
  Step step = Step::kCareful;
  for (;;) {
    if (entry.IsLiteral()) {
      drop(entry.bits());
      *out++ = static_cast<std::uint8_t>(entry.value());
      // At least 14 bits left: the next code's root bits are there, and a literal's whole.
      entry = literals[buffer & literalMask];
      if (entry.IsLiteral()) {
        drop(entry.bits());
        *out++ = static_cast<std::uint8_t>(entry.value());
        if (!canGoOn()) break;
        refill();
        entry = literals[buffer & literalMask];
        continue;
      }
      // Any other code is taken after a refill, from the entry found already.
      if (!canGoOn()) break;
      refill();
      continue;
    }
    if (entry.kind() == Kind::kSubtable) {
      drop(kLiteralRootBits);
      entry = literals[entry.value() + (buffer & mask(entry.bits()))];
      if (entry.IsLiteral()) {
        drop(entry.bits());
        *out++ = static_cast<std::uint8_t>(entry.value());
        if (!canGoOn()) break;
        refill();
        entry = literals[buffer & literalMask];
        continue;
      }
    }
    if (entry.kind() != Kind::kLength) [[unlikely]] {
      drop(entry.bits());
      step = entry.kind() == Kind::kEnd ? Step::kEnd : Step::kFailed;
      break;
    }
    const std::size_t length = entry.ValueWithExtra(buffer);
    drop(entry.bits());
    refill();
    Entry distance = distances[buffer & distanceMask];
    if (distance.kind() != Kind::kDistance) [[unlikely]] {
      if (distance.kind() != Kind::kSubtable) {
        step = Step::kFailed;
        break;
      }
      drop(kDistanceRootBits);
      distance = distances[distance.value() + (buffer & mask(distance.bits()))];
      if (distance.kind() != Kind::kDistance) {
        step = Step::kFailed;
        break;
      }
      // At least 16 bits left; the code's last 7 and 13 extra bits may need more.
      if (distance.bits() > count) refill();
    }
    const std::size_t back = distance.ValueWithExtra(buffer);
    drop(distance.bits());
    // A distance reaching before the start of the data.
    if (back > static_cast<std::size_t>(out - outBegin)) [[unlikely]] {
      step = Step::kFailed;
      break;
    }
    refill();
    entry = literals[buffer & literalMask];
    CopyMatchInWords(out, back, length);
    out += length;
    if (!canGoOn()) break;
  }
  words.next = next;
  words.buffer = buffer;
  words.count = count;
  outRef = out;
  return step;
}

// The quick loop of this build's register width. inBegin is the first byte of the input the
// 32-bit loop may give bits back to.
template <typename HasRoom>
[[gnu::always_inline]] inline Step QuickSymbolsOfRegisterWidth(BitReader::Words& in, const std::uint8_t* inBegin,
                                                               const std::uint8_t* inEnd, std::uint8_t*& out,
                                                               const std::uint8_t* outBegin, const Codes& codes,
                                                               HasRoom& hasRoom) {
#if ZUV_DECODER_QUICK32
  return QuickSymbols32(in, inBegin, inEnd, out, outBegin, codes, hasRoom);
#else
  static_cast<void>(inBegin);
  return QuickSymbols(in, inEnd, out, outBegin, codes, hasRoom);
#endif
}

}  // namespace zuv::engine::inflate_detail
