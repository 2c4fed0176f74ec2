// Inside the container checksum: the sums its fast forms gather, from which checksum.cpp
// derives exactly the value of the byte-by-byte definition (see checksum.h).
//
// The arithmetic. Let T(j) be the total of the first j bytes.
//  - The low sum only ever adds bytes and takes 65531 away, so it is ≡ T (mod 65531); it
//    is 0 only while T is 0 (a reduction leaves at least 1), and never above 65531. Hence
//    low(T) = 0 for T = 0, else ((T - 1) mod 65531) + 1: a function of the total alone.
//  - Byte j adds to the high sum the low sum before its reduction, which is T(j) less 65531
//    for every wrap so far, a wrap being the first byte at which T exceeds a multiple
//    65531·m. So, modulo 32761,
//        high ≡ Σ_j T(j) − 65531 · Σ_wraps (bytes after the wrapping byte).
//    The first term is an Adler-style weighted sum; the second needs each wrap's position,
//    found block by block from the running total.
//  - Which of 0 and 32761 the high sum shows when its residue is 0 depends on how the last
//    bytes were added (checksum.cpp, HighSumAtItsModulus).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "format/processor.h"

namespace zuv::format::checksum_detail {

inline constexpr std::uint32_t kLowModulus = 65531;
inline constexpr std::uint32_t kHighModulus = 32761;

// A block of 256 bytes holds at most one wrap: its bytes add at most 255 · 256 = 65280 to
// T, less than the 65531 between one wrap's multiple and the next.
inline constexpr std::size_t kBlockLength = 256;

// The fast forms sum a span in 32-bit counters. The weighted sum of n bytes is at most
// 255·n·(n+1)/2, below 2^32 for n up to 5803; 22 blocks (5632 bytes) stay within that.
inline constexpr std::size_t kSpanLength = 22 * kBlockLength;

// What the fast forms gather over the bytes seen so far.
struct Sums {
  std::uint64_t total = 0;               // T: the sum of all bytes
  std::uint64_t nextWrap = kLowModulus;  // the low sum wraps when T first exceeds this
  std::uint32_t weightedTotals = 0;      // Σ_j T(j), mod 32761
  std::uint64_t wrapWeight = 0;          // Σ_wraps (bytes after the wrapping byte in the whole input)
};

// Adds bytes to sums; end is the end of the whole input (a wrap counts the bytes after it
// up to there). One form per instruction set, all giving the same sums.
using AddBytesFunction = void (*)(Sums& sums, std::span<const std::uint8_t> bytes, const std::uint8_t* end);

void AddBytesScalar(Sums& sums, std::span<const std::uint8_t> bytes, const std::uint8_t* end);

// Adds a block's bytes (at most a span's) to a span's running total and weighted sum, as
// adding them one by one would. One form per instruction set, as for AddBytesFunction.
using AddBlockFunction = void (*)(std::span<const std::uint8_t> block, std::uint32_t& total, std::uint32_t& weighted);

void AddBlockScalar(std::span<const std::uint8_t> block, std::uint32_t& total, std::uint32_t& weighted);

// Folds a finished span into sums: span (of `length` bytes) had byte total spanTotal and
// weighted sum spanWeighted (Σ of its running totals, counted from 0 at its start).
void AddSpan(Sums& sums, std::size_t length, std::uint32_t spanTotal, std::uint32_t spanWeighted);

// Index of the first byte of block at which the running total of its bytes exceeds budget.
// The whole block's total must exceed budget.
std::size_t FirstIndexPast(std::span<const std::uint8_t> block, std::uint64_t budget);

// Whether the bytes that bring T to totalAfter hold the next wrap (at most one per block).
inline bool WrapsBy(const Sums& sums, std::uint64_t totalAfter) { return totalAfter > sums.nextWrap; }

// Records the next wrap, on byte `wrapping`.
inline void RecordWrap(Sums& sums, const std::uint8_t* wrapping, const std::uint8_t* end) {
  sums.wrapWeight += static_cast<std::uint64_t>(end - wrapping - 1);
  sums.nextWrap += kLowModulus;
}

// Records the wrap in block, if any: totalBefore and totalAfter are T before and after it.
inline void NoteWrap(Sums& sums, std::span<const std::uint8_t> block, std::uint64_t totalBefore,
                     std::uint64_t totalAfter, const std::uint8_t* end) {
  if (WrapsBy(sums, totalAfter))
    RecordWrap(sums, block.data() + FirstIndexPast(block, sums.nextWrap - totalBefore), end);
}

// The low sum after bytes totalling `total`, and the high sum's residue modulo 32761.
std::uint32_t LowSum(std::uint64_t total);
std::uint32_t HighResidue(const Sums& sums);

#ifdef ZUV_FORMAT_X86
// Vector forms (checksum_x86.cpp), each run only where ProcessorHasSse2 or
// ProcessorHasAvx2 finds its instruction set.
void AddBytesSse2(Sums& sums, std::span<const std::uint8_t> bytes, const std::uint8_t* end);
void AddBytesAvx2(Sums& sums, std::span<const std::uint8_t> bytes, const std::uint8_t* end);
void AddBlockAvx2(std::span<const std::uint8_t> block, std::uint32_t& total, std::uint32_t& weighted);
#endif

// The instruction-set forms this processor can run, the scalar form first, fastest last.
struct AddBytesForm {
  const char* name;
  AddBytesFunction addBytes;
  AddBlockFunction addBlock;  // for inputs of at most a block
};
std::span<const AddBytesForm> AvailableForms();

// The checksum of data computed with one form (Checksum uses the fastest). An input of at
// most a block totals less than the low sum's modulus: no wrap, so its sums are the total
// and the weighted sum alone, which the form's addBlock gives without the setting up and
// folding of addBytes.
std::int32_t ChecksumWith(const AddBytesForm& form, std::span<const std::uint8_t> data);

}  // namespace zuv::format::checksum_detail
