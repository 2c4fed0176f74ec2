// The container checksum's sums: the scalar form that every build has, and what all forms
// share (folding spans in, finding a wrap, the two sums' final residues).
#include "format/checksum_sums.h"

#include <algorithm>
#include <cstring>

namespace zuv::format::checksum_detail {
namespace {

// The sum of the 8 bytes at p: pairs of bytes added into 16-bit lanes (at most 510 each),
// then the four lanes added into the top one by one multiplication (at most 2040, and no
// lane carries into the next, so the top lane is exact).
std::uint64_t WordTotal(const std::uint8_t* p) {
  constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  const std::uint64_t pairs = (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
  return (pairs * 0x0001000100010001ull) >> 48;
}

}  // namespace

// Adds block's bytes to a span's running total and weighted sum, four at a time where it
// can: the four running totals they make are total + a, total + a + b, and so on. The sums
// are kept in locals: the bytes may alias the caller's counters, and through the
// references every step would store and reload them.
void AddBlockScalar(std::span<const std::uint8_t> block, std::uint32_t& total, std::uint32_t& weighted) {
  const std::uint8_t* p = block.data();
  const std::uint8_t* const end = p + block.size();
  std::uint32_t runningTotal = total;
  std::uint32_t runningWeighted = weighted;
  for (; end - p >= 4; p += 4) {
    const std::uint32_t a = p[0], b = p[1], c = p[2], d = p[3];
    // The four bytes' own sum and weights apart, so that each running sum takes one
    // addition a step.
    const std::uint32_t sum = (a + b) + (c + d);
    const std::uint32_t weights = (4 * a + 3 * b) + (2 * c + d);
    runningWeighted += 4 * runningTotal + weights;
    runningTotal += sum;
  }
  for (; p != end; ++p) {
    runningTotal += *p;
    runningWeighted += runningTotal;
  }
  total = runningTotal;
  weighted = runningWeighted;
}

void AddBytesScalar(Sums& sums, std::span<const std::uint8_t> bytes, const std::uint8_t* end) {
  while (!bytes.empty()) {
    const auto span = bytes.first(std::min(bytes.size(), kSpanLength));
    std::uint32_t spanTotal = 0;
    std::uint32_t spanWeighted = 0;
    for (std::size_t at = 0; at < span.size(); at += kBlockLength) {
      const auto block = span.subspan(at, std::min(kBlockLength, span.size() - at));
      const std::uint32_t before = spanTotal;
      AddBlockScalar(block, spanTotal, spanWeighted);
      NoteWrap(sums, block, sums.total + before, sums.total + spanTotal, end);
    }
    AddSpan(sums, span.size(), spanTotal, spanWeighted);
    bytes = bytes.subspan(span.size());
  }
}

void AddSpan(Sums& sums, std::size_t length, std::uint32_t spanTotal, std::uint32_t spanWeighted) {
  // Each running total inside the span is T before the span plus the span's own running
  // total, so the span adds length·T on top of its own weighted sum. Products stay small:
  // (T mod 32761) · length < 2^15 · 2^13.
  const std::uint64_t carried = (sums.total % kHighModulus) * length;
  sums.weightedTotals = static_cast<std::uint32_t>((sums.weightedTotals + carried + spanWeighted) % kHighModulus);
  sums.total += spanTotal;
  // A span adds at most 22 wraps' weights, each below the input's length.
  sums.wrapWeight %= kHighModulus;
}

std::size_t FirstIndexPast(std::span<const std::uint8_t> block, std::uint64_t budget) {
  std::size_t at = 0;
  std::uint64_t total = 0;
  // Whole words while they keep within budget, then byte by byte.
  for (; at + 8 <= block.size(); at += 8) {
    const std::uint64_t word = WordTotal(block.data() + at);
    if (total + word > budget) break;
    total += word;
  }
  for (; at + 1 < block.size(); ++at) {
    total += block[at];
    if (total > budget) break;
  }
  return at;
}

std::uint32_t LowSum(std::uint64_t total) {
  return total == 0 ? 0 : static_cast<std::uint32_t>((total - 1) % kLowModulus + 1);
}

std::uint32_t HighResidue(const Sums& sums) {
  // Each wrap made every later byte add 65531 less; 65531 ≡ 9 (mod 32761).
  const std::uint64_t taken = (kLowModulus % kHighModulus) * (sums.wrapWeight % kHighModulus) % kHighModulus;
  return static_cast<std::uint32_t>((sums.weightedTotals + kHighModulus - taken) % kHighModulus);
}

std::span<const AddBytesForm> AvailableForms() {
#ifdef ZUV_FORMAT_X86
  static constexpr AddBytesForm kForms[] = {{"scalar", AddBytesScalar, AddBlockScalar},
                                            {"sse2", AddBytesSse2, AddBlockScalar},
                                            {"avx2", AddBytesAvx2, AddBlockAvx2}};
  // Every AVX2 processor has SSE2: the forms it runs are always the first one, two or three.
  const std::size_t count = ProcessorHasAvx2() ? 3 : ProcessorHasSse2() ? 2 : 1;
  return std::span(kForms, count);
#else
  static constexpr AddBytesForm kForms[] = {{"scalar", AddBytesScalar, AddBlockScalar}};
  return kForms;
#endif
}

}  // namespace zuv::format::checksum_detail
