#include "engine/adler32.h"

// x86 with GCC or clang, 64- and 32-bit: the AVX2 form, chosen at run time.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define ZUV_ADLER_X86 1
#endif

namespace zuv::engine {
namespace {

constexpr std::uint32_t kModulus = 65521;
// Bytes whose weighted sum (at most 255 · n(n+1)/2) stays below 2^32, a multiple of 64.
constexpr std::size_t kBlock = 5760;

// The sums of one block of at most kBlock bytes, counted from zero: the bytes' total and
// the total of their running totals. Then the block joins the running pair.
struct BlockSums {
  std::uint32_t total = 0;
  std::uint32_t weighted = 0;
};

void Fold(std::uint32_t& low, std::uint32_t& high, std::size_t length, BlockSums sums) {
  const std::uint64_t newHigh = high + std::uint64_t{low} * length + sums.weighted;
  low = static_cast<std::uint32_t>((low + std::uint64_t{sums.total}) % kModulus);
  high = static_cast<std::uint32_t>(newHigh % kModulus);
}

BlockSums SumsPortable(const std::uint8_t* data, std::size_t length) {
  BlockSums sums;
  std::size_t i = 0;
  for (; i + 4 <= length; i += 4) {
    sums.weighted += 4 * sums.total + 4u * data[i] + 3u * data[i + 1] + 2u * data[i + 2] + unsigned{data[i + 3]};
    sums.total += unsigned{data[i]} + data[i + 1] + data[i + 2] + data[i + 3];
  }
  for (; i < length; ++i) {
    sums.total += data[i];
    sums.weighted += sums.total;
  }
  return sums;
}

using SumsFunction = BlockSums (*)(const std::uint8_t* data, std::size_t length);

std::uint32_t AdlerWith(SumsFunction sumsOf, std::uint32_t adler, const std::uint8_t* data, std::size_t length) {
  std::uint32_t low = adler & 0xFFFF;
  std::uint32_t high = adler >> 16;
  while (length > 0) {
    const std::size_t n = length < kBlock ? length : kBlock;
    Fold(low, high, n, sumsOf(data, n));
    data += n;
    length -= n;
  }
  return (high << 16) | low;
}

#ifdef ZUV_ADLER_X86
#define ZUV_AVX2 __attribute__((target("avx2")))

ZUV_AVX2 std::uint32_t LaneTotal(__m256i v) {
  __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(sum));
}

// 64 bytes a step: the total by sums of absolute differences, the bytes weighted 64 down
// to 1 by multiply-adds (two vectors, so that the two halves' work overlaps), and each
// step's total carried to the steps after it (times 64).
ZUV_AVX2 BlockSums SumsAvx2(const std::uint8_t* data, std::size_t length) {
  const std::size_t whole = length & ~std::size_t{63};
  const __m256i firstWeights = _mm256_setr_epi8(64, 63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47,
                                                46, 45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33);
  const __m256i secondWeights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                                                 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i zero = _mm256_setzero_si256();
  __m256i total = zero;
  __m256i totalsBefore = zero;
  __m256i weightedFirst = zero;
  __m256i weightedSecond = zero;
  for (std::size_t i = 0; i < whole; i += 64) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32));
    totalsBefore = _mm256_add_epi32(totalsBefore, total);
    total = _mm256_add_epi32(total, _mm256_add_epi32(_mm256_sad_epu8(first, zero), _mm256_sad_epu8(second, zero)));
    weightedFirst = _mm256_add_epi32(weightedFirst, _mm256_madd_epi16(_mm256_maddubs_epi16(first, firstWeights), ones));
    weightedSecond =
        _mm256_add_epi32(weightedSecond, _mm256_madd_epi16(_mm256_maddubs_epi16(second, secondWeights), ones));
  }
  BlockSums sums;
  sums.total = LaneTotal(total);
  sums.weighted = LaneTotal(_mm256_add_epi32(weightedFirst, weightedSecond)) + 64 * LaneTotal(totalsBefore);
  const BlockSums rest = SumsPortable(data + whole, length - whole);
  sums.weighted += static_cast<std::uint32_t>(rest.weighted + (length - whole) * std::uint64_t{sums.total});
  sums.total += rest.total;
  return sums;
}

SumsFunction FastestSums() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? SumsAvx2 : SumsPortable;
}
#else
SumsFunction FastestSums() { return SumsPortable; }
#endif

}  // namespace

std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t length) {
  static const SumsFunction sums = FastestSums();
  return AdlerWith(sums, adler, data, length);
}

std::uint32_t Adler32Portable(std::uint32_t adler, const std::uint8_t* data, std::size_t length) {
  return AdlerWith(SumsPortable, adler, data, length);
}

}  // namespace zuv::engine
