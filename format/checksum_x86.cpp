// The container checksum's vector forms for x86: SSE2 and AVX2 (each compiled for it
// here, run only where AvailableForms finds it).
//
// Both sum a span in steps of whole chunks (32 bytes for SSE2, 64 for AVX2), as the scalar
// form does byte by byte: the byte total, and the weighted sum, which is, for each step,
// (step length)·(span total before the step) plus the step's bytes each weighted by how
// many of the step's running totals include it (step length down to 1). The bytes are
// added up per place in the step in 16-bit lanes and weighted later, as few times as their
// bounds allow. After every block the forms read the span's total so far to find the
// block's wrap. What is left after the last whole step goes to the scalar form.
//
// Bounds (why the lanes do not overflow): a 32-bit lane's share of the span's weighted
// sum is at most the whole, below 2^32 (kSpanLength). A 16-bit lane adds at most 255 a
// step: SSE2 weighs them after every block (8 steps, 2040), AVX2 after every span (88
// steps, 22440), both within the signed 16-bit range that _mm_madd_epi16 reads.
#include "format/checksum_sums.h"

#ifdef ZUV_FORMAT_X86

#include <immintrin.h>

#include <algorithm>

namespace zuv::format::checksum_detail {
namespace {

// Each function with vector code is compiled for its instruction set alone, so that the
// file builds for processors without either (32-bit x86); AvailableForms runs a form only
// where the processor has it. SSE2 is the baseline of x86-64, where its attribute changes
// nothing.
#define ZUV_SSE2 __attribute__((target("sse2")))

// The sum of the two 64-bit lanes of a _mm_sad_epu8 total (each below 2^32).
ZUV_SSE2 std::uint32_t SadTotal(__m128i sad) {
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_add_epi32(sad, _mm_unpackhi_epi64(sad, sad))));
}

// The sum of four 32-bit lanes.
ZUV_SSE2 std::uint32_t LaneTotal(__m128i lanes) {
  const __m128i pairs = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(1, 0, 3, 2)));
  return static_cast<std::uint32_t>(
      _mm_cvtsi128_si32(_mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, _MM_SHUFFLE(2, 3, 0, 1)))));
}

ZUV_SSE2 __m128i LoadSse2(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The totals of a block's 32-byte chunks c .. c+3 as four 32-bit lanes. A chunk's two sads
// give two 64-bit totals below 2^16; two chunks' go side by side in 32-bit lanes, then the
// pairs are added.
ZUV_SSE2 __m128i ChunkSadSse2(const std::uint8_t* chunk) {
  return _mm_add_epi64(_mm_sad_epu8(LoadSse2(chunk), _mm_setzero_si128()),
                       _mm_sad_epu8(LoadSse2(chunk + 16), _mm_setzero_si128()));
}
ZUV_SSE2 __m128i FourChunkTotalsSse2(const std::uint8_t* chunks) {
  const __m128i ab = _mm_or_si128(ChunkSadSse2(chunks), _mm_slli_epi64(ChunkSadSse2(chunks + 32), 32));
  const __m128i cd = _mm_or_si128(ChunkSadSse2(chunks + 64), _mm_slli_epi64(ChunkSadSse2(chunks + 96), 32));
  return _mm_add_epi32(_mm_unpacklo_epi64(ab, cd), _mm_unpackhi_epi64(ab, cd));
}

// Running totals of four 32-bit lanes, and of eight 16-bit lanes.
ZUV_SSE2 __m128i RunningTotals32Sse2(__m128i v) {
  v = _mm_add_epi32(v, _mm_slli_si128(v, 4));
  return _mm_add_epi32(v, _mm_slli_si128(v, 8));
}
ZUV_SSE2 __m128i RunningTotals16Sse2(__m128i v) {
  v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
  v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
  return _mm_add_epi16(v, _mm_slli_si128(v, 8));
}

// The last 32-bit lane, and the last 16-bit lane, in every lane.
ZUV_SSE2 __m128i LastLane32Sse2(__m128i v) { return _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3)); }
ZUV_SSE2 __m128i LastLane16Sse2(__m128i v) {
  const __m128i high = _mm_shufflehi_epi16(v, _MM_SHUFFLE(3, 3, 3, 3));
  return _mm_unpackhi_epi64(high, high);
}

// FirstIndexPast for a full block, as FirstIndexPastAvx2 does it: the chunk from the
// chunks' running totals, then the byte from the chunk's running byte totals (at most 8160,
// within signed 16-bit lanes).
ZUV_SSE2 std::size_t FirstIndexPastSse2(const std::uint8_t* block, std::uint32_t budget) {
  const __m128i low = RunningTotals32Sse2(FourChunkTotalsSse2(block));
  const __m128i high = _mm_add_epi32(RunningTotals32Sse2(FourChunkTotalsSse2(block + 128)), LastLane32Sse2(low));
  const __m128i limit = _mm_set1_epi32(static_cast<int>(budget));
  const auto chunksPast = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(low, limit))) |
                                                (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(high, limit))) << 4));
  const auto chunk = static_cast<std::size_t>(__builtin_ctz(chunksPast));
  alignas(16) std::uint32_t chunkEnds[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(chunkEnds), low);
  _mm_store_si128(reinterpret_cast<__m128i*>(chunkEnds + 4), high);
  const std::uint32_t chunkBudget = budget - (chunk == 0 ? 0 : chunkEnds[chunk - 1]);

  const std::uint8_t* bytes = block + 32 * chunk;
  const __m128i zero = _mm_setzero_si128();
  const __m128i first = LoadSse2(bytes);
  const __m128i second = LoadSse2(bytes + 16);
  const __m128i run0 = RunningTotals16Sse2(_mm_unpacklo_epi8(first, zero));
  const __m128i run1 = _mm_add_epi16(RunningTotals16Sse2(_mm_unpackhi_epi8(first, zero)), LastLane16Sse2(run0));
  const __m128i run2 = _mm_add_epi16(RunningTotals16Sse2(_mm_unpacklo_epi8(second, zero)), LastLane16Sse2(run1));
  const __m128i run3 = _mm_add_epi16(RunningTotals16Sse2(_mm_unpackhi_epi8(second, zero)), LastLane16Sse2(run2));
  const __m128i byteLimit = _mm_set1_epi16(static_cast<short>(chunkBudget));
  // The comparisons' 16-bit results packed to bytes: one mask bit a byte.
  const auto firstPast = static_cast<std::uint32_t>(
      _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpgt_epi16(run0, byteLimit), _mm_cmpgt_epi16(run1, byteLimit))));
  const auto secondPast = static_cast<std::uint32_t>(
      _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpgt_epi16(run2, byteLimit), _mm_cmpgt_epi16(run3, byteLimit))));
  return 32 * chunk + static_cast<std::size_t>(__builtin_ctz(firstPast | (secondPast << 16)));
}

// A span's sums in SSE2 lanes (set up inside SSE2 code: no constructor of its own).
struct Sse2Lanes {
  __m128i total;         // the byte total so far, in two 64-bit lanes
  __m128i totalsBefore;  // Σ over steps of the total before the step
  __m128i weighted;      // Σ of the bytes weighted by their place in their step
  // Per place in the step, the sum of its bytes: places 0-7, 8-15, 16-23 and 24-31.
  __m128i counts0, counts1, counts2, counts3;
};

// One 32-byte step.
ZUV_SSE2 inline void AddStepSse2(Sse2Lanes& lanes, const std::uint8_t* step) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i first = LoadSse2(step);
  const __m128i second = LoadSse2(step + 16);
  lanes.totalsBefore = _mm_add_epi32(lanes.totalsBefore, lanes.total);
  lanes.total = _mm_add_epi32(lanes.total, _mm_add_epi32(_mm_sad_epu8(first, zero), _mm_sad_epu8(second, zero)));
  lanes.counts0 = _mm_add_epi16(lanes.counts0, _mm_unpacklo_epi8(first, zero));
  lanes.counts1 = _mm_add_epi16(lanes.counts1, _mm_unpackhi_epi8(first, zero));
  lanes.counts2 = _mm_add_epi16(lanes.counts2, _mm_unpacklo_epi8(second, zero));
  lanes.counts3 = _mm_add_epi16(lanes.counts3, _mm_unpackhi_epi8(second, zero));
}

// Weighs the per-place counts into the weighted sum (32 for a step's first byte, 1 for its
// last) and starts them again.
ZUV_SSE2 void WeighCountsSse2(Sse2Lanes& lanes) {
  const __m128i first = _mm_add_epi32(_mm_madd_epi16(lanes.counts0, _mm_set_epi16(25, 26, 27, 28, 29, 30, 31, 32)),
                                      _mm_madd_epi16(lanes.counts1, _mm_set_epi16(17, 18, 19, 20, 21, 22, 23, 24)));
  const __m128i second = _mm_add_epi32(_mm_madd_epi16(lanes.counts2, _mm_set_epi16(9, 10, 11, 12, 13, 14, 15, 16)),
                                       _mm_madd_epi16(lanes.counts3, _mm_set_epi16(1, 2, 3, 4, 5, 6, 7, 8)));
  lanes.weighted = _mm_add_epi32(lanes.weighted, _mm_add_epi32(first, second));
  lanes.counts0 = lanes.counts1 = lanes.counts2 = lanes.counts3 = _mm_setzero_si128();
}

// One span of whole steps, at most kSpanLength bytes.
ZUV_SSE2 void AddSpanSse2(Sums& sums, std::span<const std::uint8_t> span, const std::uint8_t* end) {
  constexpr std::size_t kStep = 32;
  const __m128i zero = _mm_setzero_si128();
  Sse2Lanes lanes{zero, zero, zero, zero, zero, zero, zero};
  std::uint32_t spanTotal = 0;
  for (std::size_t at = 0; at < span.size(); at += kBlockLength) {
    const auto block = span.subspan(at, std::min(kBlockLength, span.size() - at));
    const bool full = block.size() == kBlockLength;
    if (full) {
      for (std::size_t step = 0; step < kBlockLength; step += kStep) AddStepSse2(lanes, block.data() + step);
    } else {
      for (std::size_t step = 0; step < block.size(); step += kStep) AddStepSse2(lanes, block.data() + step);
    }
    WeighCountsSse2(lanes);
    const std::uint32_t before = spanTotal;
    spanTotal = SadTotal(lanes.total);
    if (WrapsBy(sums, sums.total + spanTotal)) {
      const std::uint64_t budget = sums.nextWrap - (sums.total + before);
      const std::size_t index =
          full ? FirstIndexPastSse2(block.data(), static_cast<std::uint32_t>(budget)) : FirstIndexPast(block, budget);
      RecordWrap(sums, block.data() + index, end);
    }
  }
  AddSpan(sums, span.size(), spanTotal,
          static_cast<std::uint32_t>(kStep) * SadTotal(lanes.totalsBefore) + LaneTotal(lanes.weighted));
}

#define ZUV_AVX2 __attribute__((target("avx2")))

ZUV_AVX2 __m128i FoldHalves(__m256i v) {
  return _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

ZUV_AVX2 __m256i LoadChunk(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

ZUV_AVX2 __m256i ChunkSad(const std::uint8_t* chunk) {
  return _mm256_sad_epu8(LoadChunk(chunk), _mm256_setzero_si256());
}

// The totals of four 32-byte chunks, side by side in 32-bit lanes as [0 1 2 3 | 0 1 2 3],
// the low half's from the chunks' first 16 bytes, the high half's from their last 16.
// Each sad holds a chunk's four 8-byte totals (below 2^16) in 64-bit lanes: two chunks'
// are put side by side in 32-bit lanes, and the pairs within each half added.
ZUV_AVX2 __m256i FourChunkTotals(const std::uint8_t* chunks) {
  const __m256i ab = _mm256_or_si256(ChunkSad(chunks), _mm256_slli_epi64(ChunkSad(chunks + 32), 32));
  const __m256i cd = _mm256_or_si256(ChunkSad(chunks + 64), _mm256_slli_epi64(ChunkSad(chunks + 96), 32));
  return _mm256_add_epi32(_mm256_unpacklo_epi64(ab, cd), _mm256_unpackhi_epi64(ab, cd));
}

// The totals of the eight 32-byte chunks of a full block, as eight 32-bit lanes in order.
ZUV_AVX2 __m256i ChunkTotals(const std::uint8_t* block) {
  const __m256i low = FourChunkTotals(block);
  const __m256i high = FourChunkTotals(block + 128);
  return _mm256_add_epi32(_mm256_permute2x128_si256(low, high, 0x20), _mm256_permute2x128_si256(low, high, 0x31));
}

// Running totals of eight 32-bit lanes: within each 128-bit half, then the low half's
// total carried into the high half.
ZUV_AVX2 __m256i RunningTotals32(__m256i v) {
  v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
  v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
  const __m256i lowHalfInHigh = _mm256_permute2x128_si256(v, v, 0x08);
  return _mm256_add_epi32(v, _mm256_shuffle_epi32(lowHalfInHigh, _MM_SHUFFLE(3, 3, 3, 3)));
}

// The same for sixteen 16-bit lanes.
ZUV_AVX2 __m256i RunningTotals16(__m256i v) {
  v = _mm256_add_epi16(v, _mm256_slli_si256(v, 2));
  v = _mm256_add_epi16(v, _mm256_slli_si256(v, 4));
  v = _mm256_add_epi16(v, _mm256_slli_si256(v, 8));
  const __m256i lowHalfInHigh = _mm256_permute2x128_si256(v, v, 0x08);
  const __m256i lastOfLow = _mm256_shufflehi_epi16(lowHalfInHigh, _MM_SHUFFLE(3, 3, 3, 3));
  return _mm256_add_epi16(v, _mm256_unpackhi_epi64(lastOfLow, lastOfLow));
}

// The last 16-bit lane, in every lane.
ZUV_AVX2 __m256i LastLane16(__m256i v) {
  const __m256i lastQuarter = _mm256_permute4x64_epi64(v, _MM_SHUFFLE(3, 3, 3, 3));
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lastQuarter, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// FirstIndexPast for a full block, without a loop over the bytes or a branch on them: the
// chunk from the chunks' running totals (at most 65280), then the byte from that chunk's
// running byte totals (at most 8160, so signed 16-bit lanes compare them).
ZUV_AVX2 std::size_t FirstIndexPastAvx2(const std::uint8_t* block, std::uint32_t budget) {
  const __m256i running = RunningTotals32(ChunkTotals(block));
  const __m256i chunksPast = _mm256_cmpgt_epi32(running, _mm256_set1_epi32(static_cast<int>(budget)));
  const auto chunk = static_cast<std::size_t>(
      __builtin_ctz(static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(chunksPast)))));
  alignas(32) std::uint32_t chunkEnds[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(chunkEnds), running);
  const std::uint32_t chunkBudget = budget - (chunk == 0 ? 0 : chunkEnds[chunk - 1]);

  const std::uint8_t* bytes = block + 32 * chunk;
  const __m256i first = RunningTotals16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))));
  const __m256i second = _mm256_add_epi16(
      RunningTotals16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16)))),
      LastLane16(first));
  const __m256i limit = _mm256_set1_epi16(static_cast<short>(chunkBudget));
  // Two mask bits a 16-bit lane.
  const auto firstPast = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi16(first, limit)));
  const auto secondPast = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi16(second, limit)));
  const std::uint64_t past = (static_cast<std::uint64_t>(secondPast) << 32) | firstPast;
  return 32 * chunk + static_cast<std::size_t>(__builtin_ctzll(past)) / 2;
}

// A span's sums in AVX2 lanes (set up inside AVX2 code: no constructor of its own).
// Unpacking works within 128-bit halves, so the per-place counts hold the bytes at places
// 0-7 and 16-23 (counts0), 8-15 and 24-31 (counts1), 32-39 and 48-55 (counts2), and
// 40-47 and 56-63 (counts3) of a step.
struct Avx2Lanes {
  __m256i total;                               // the byte total so far, in four 64-bit lanes
  __m256i totalsBefore;                        // Σ over steps of the total before the step
  __m256i counts0, counts1, counts2, counts3;  // per place in the step: the sum of its bytes
};

// One 64-byte step.
ZUV_AVX2 inline void AddStepAvx2(Avx2Lanes& lanes, const std::uint8_t* step) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i first = LoadChunk(step);
  const __m256i second = LoadChunk(step + 32);
  lanes.totalsBefore = _mm256_add_epi32(lanes.totalsBefore, lanes.total);
  lanes.total =
      _mm256_add_epi32(lanes.total, _mm256_add_epi32(_mm256_sad_epu8(first, zero), _mm256_sad_epu8(second, zero)));
  lanes.counts0 = _mm256_add_epi16(lanes.counts0, _mm256_unpacklo_epi8(first, zero));
  lanes.counts1 = _mm256_add_epi16(lanes.counts1, _mm256_unpackhi_epi8(first, zero));
  lanes.counts2 = _mm256_add_epi16(lanes.counts2, _mm256_unpacklo_epi8(second, zero));
  lanes.counts3 = _mm256_add_epi16(lanes.counts3, _mm256_unpackhi_epi8(second, zero));
}

// The per-place counts weighted, 64 for a step's first byte down to 1 for its last.
ZUV_AVX2 std::uint32_t WeighedCountsAvx2(const Avx2Lanes& lanes) {
  const __m256i weights0 = _mm256_set_epi16(41, 42, 43, 44, 45, 46, 47, 48, 57, 58, 59, 60, 61, 62, 63, 64);
  const __m256i weights1 = _mm256_set_epi16(33, 34, 35, 36, 37, 38, 39, 40, 49, 50, 51, 52, 53, 54, 55, 56);
  const __m256i weights2 = _mm256_set_epi16(9, 10, 11, 12, 13, 14, 15, 16, 25, 26, 27, 28, 29, 30, 31, 32);
  const __m256i weights3 = _mm256_set_epi16(1, 2, 3, 4, 5, 6, 7, 8, 17, 18, 19, 20, 21, 22, 23, 24);
  const __m256i first =
      _mm256_add_epi32(_mm256_madd_epi16(lanes.counts0, weights0), _mm256_madd_epi16(lanes.counts1, weights1));
  const __m256i second =
      _mm256_add_epi32(_mm256_madd_epi16(lanes.counts2, weights2), _mm256_madd_epi16(lanes.counts3, weights3));
  return LaneTotal(FoldHalves(_mm256_add_epi32(first, second)));
}

// One span of whole steps, at most kSpanLength bytes.
ZUV_AVX2 void AddSpanAvx2(Sums& sums, std::span<const std::uint8_t> span, const std::uint8_t* end) {
  constexpr std::size_t kStep = 64;
  const __m256i zero = _mm256_setzero_si256();
  Avx2Lanes lanes{zero, zero, zero, zero, zero, zero};
  std::uint32_t spanTotal = 0;
  for (std::size_t at = 0; at < span.size(); at += kBlockLength) {
    const auto block = span.subspan(at, std::min(kBlockLength, span.size() - at));
    const bool full = block.size() == kBlockLength;
    if (full) {
      for (std::size_t step = 0; step < kBlockLength; step += kStep) AddStepAvx2(lanes, block.data() + step);
    } else {
      for (std::size_t step = 0; step < block.size(); step += kStep) AddStepAvx2(lanes, block.data() + step);
    }
    const std::uint32_t before = spanTotal;
    spanTotal = SadTotal(FoldHalves(lanes.total));
    if (WrapsBy(sums, sums.total + spanTotal)) {
      const std::uint64_t budget = sums.nextWrap - (sums.total + before);
      const std::size_t index =
          full ? FirstIndexPastAvx2(block.data(), static_cast<std::uint32_t>(budget)) : FirstIndexPast(block, budget);
      RecordWrap(sums, block.data() + index, end);
    }
  }
  AddSpan(sums, span.size(), spanTotal,
          static_cast<std::uint32_t>(kStep) * SadTotal(FoldHalves(lanes.totalsBefore)) + WeighedCountsAvx2(lanes));
}

// Spans of whole steps through addSpan, then the rest (less than a step) through the scalar form.
template <std::size_t kStep>
void AddBySteps(Sums& sums, std::span<const std::uint8_t> bytes, const std::uint8_t* end,
                void (*addSpan)(Sums&, std::span<const std::uint8_t>, const std::uint8_t*)) {
  const std::size_t whole = bytes.size() - bytes.size() % kStep;
  for (std::size_t at = 0; at < whole; at += kSpanLength) {
    addSpan(sums, bytes.subspan(at, std::min(kSpanLength, whole - at)), end);
  }
  AddBytesScalar(sums, bytes.subspan(whole), end);
}

}  // namespace

void AddBytesSse2(Sums& sums, std::span<const std::uint8_t> bytes, const std::uint8_t* end) {
  AddBySteps<32>(sums, bytes, end, AddSpanSse2);
}

// A block of at most 256 bytes in 32-byte chunks, each chunk's bytes weighted 32 down to 1
// at once (a pair of weighted bytes is at most 255 · (32 + 31), within the signed 16-bit
// lanes of _mm256_maddubs_epi16); the bytes after the last whole chunk by the scalar form.
// The chunks add 32 · (the total before each) to the weighted sum on top of their own.
ZUV_AVX2 void AddBlockAvx2(std::span<const std::uint8_t> block, std::uint32_t& total, std::uint32_t& weighted) {
  constexpr std::size_t kChunk = 32;
  const std::size_t chunks = block.size() / kChunk;
  if (chunks > 0) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i weights = _mm256_set_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                            22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32);
    const __m256i ones = _mm256_set1_epi16(1);
    __m256i totals = zero;
    __m256i totalsBefore = zero;
    __m256i weighed = zero;
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
      const __m256i bytes = LoadChunk(block.data() + kChunk * chunk);
      totalsBefore = _mm256_add_epi64(totalsBefore, totals);
      totals = _mm256_add_epi64(totals, _mm256_sad_epu8(bytes, zero));
      weighed = _mm256_add_epi32(weighed, _mm256_madd_epi16(_mm256_maddubs_epi16(bytes, weights), ones));
    }
    weighted += static_cast<std::uint32_t>(kChunk * chunks) * total +
                static_cast<std::uint32_t>(kChunk) * SadTotal(FoldHalves(totalsBefore)) +
                LaneTotal(FoldHalves(weighed));
    total += SadTotal(FoldHalves(totals));
  }
  AddBlockScalar(block.subspan(chunks * kChunk), total, weighted);
}

void AddBytesAvx2(Sums& sums, std::span<const std::uint8_t> bytes, const std::uint8_t* end) {
  AddBySteps<64>(sums, bytes, end, AddSpanAvx2);
}

}  // namespace zuv::format::checksum_detail

#endif  // ZUV_FORMAT_X86
