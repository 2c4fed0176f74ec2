// The code-page conversions' AVX2 forms (compiled for it here, run only where
// AvailableForms finds it).
//
// UTF-8 to the code page, 32 bytes a block, from a character boundary on. A block goes
// the fast way when its bytes, with the two before it, are well-formed UTF-8 of one- to
// three-byte characters (each lead C2..EF followed by just as many continuation bytes as
// it needs, no overlong E0 and no surrogate ED sequence): the exact decoding reads such
// text character by character too, so both give the same bytes. Each character's byte is
// made at its last byte and the bytes at the last bytes packed together: ASCII and Latin-1
// pairs (C2 A0..C3 BF) in the vector, the others (C2 80..9F, and all two- and three-byte
// characters beyond U+00FF, which are few) looked up one by one. A character may begin in
// one block and end in the next. A block with anything else (four-byte characters,
// malformed bytes) goes character by character through the exact decoding, from the first
// character not yet written to the block's end; then the blocks begin again.
//
// The code page to UTF-8: blocks of ASCII go across whole, blocks of ASCII and Latin-1
// (0xA0..0xFF: C2/C3 and one more byte) are spread into pairs in the vector and packed,
// and blocks with bytes 0x80..0x9F (two or three bytes each) go byte by byte through the
// table of UTF-8 words.
#include "code_page_forms.h"

#ifdef ZUV_FORMAT_X86

#include <immintrin.h>

#include <cstring>

namespace zuv::format::code_page_detail {
namespace {

#define ZUV_AVX2 __attribute__((target("avx2,popcnt")))

constexpr std::size_t kBlock = 32;

// For each 8-bit mask, the places of its set bits, in order, as the byte shuffle that
// packs those of 8 bytes to the front.
constexpr std::array<std::uint64_t, 256> kPackEight = [] {
  std::array<std::uint64_t, 256> shuffles{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned kept = 0;
    for (unsigned place = 0; place < 8; ++place) {
      if ((mask >> place) & 1) shuffles[mask] |= std::uint64_t{place} << (8 * kept++);
    }
  }
  return shuffles;
}();

// For eight characters spread into byte pairs (lead or ASCII byte, continuation byte) and
// a mask of those that are not ASCII: the shuffle that packs the bytes they use.
struct PairShuffle {
  alignas(16) std::uint8_t places[16];
};
constexpr std::array<PairShuffle, 256> kPackPairs = [] {
  std::array<PairShuffle, 256> shuffles{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned kept = 0;
    for (unsigned character = 0; character < 8; ++character) {
      shuffles[mask].places[kept++] = static_cast<std::uint8_t>(2 * character);
      if ((mask >> character) & 1) shuffles[mask].places[kept++] = static_cast<std::uint8_t>(2 * character + 1);
    }
    while (kept < 16) shuffles[mask].places[kept++] = 0x80;  // a zero byte
  }
  return shuffles;
}();

// Which of the bytes 0x80..0x8F and 0x90..0x9F have a three-byte character: 1 or 0.
constexpr std::array<std::uint8_t, 32> kThreeByteHighControls = [] {
  std::array<std::uint8_t, 32> three{};
  for (unsigned i = 0; i < 32; ++i) three[i] = Utf8LengthOf(static_cast<std::uint8_t>(0x80 + i)) == 3 ? 1 : 0;
  return three;
}();

unsigned Count(std::uint32_t mask) { return static_cast<unsigned>(__builtin_popcount(mask)); }

ZUV_AVX2 __m256i Load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
ZUV_AVX2 __m256i Splat(std::uint8_t byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
ZUV_AVX2 std::uint32_t MaskOf(__m256i v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }
ZUV_AVX2 __m256i Equal(__m256i v, std::uint8_t byte) { return _mm256_cmpeq_epi8(v, Splat(byte)); }

// All ones where low <= byte <= high.
ZUV_AVX2 __m256i InRange(__m256i v, std::uint8_t low, std::uint8_t high) {
  const __m256i offset = _mm256_sub_epi8(v, Splat(low));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(offset, Splat(static_cast<std::uint8_t>(high - low))), offset);
}

// The bytes kBack places earlier, across the block before.
template <int kBack>
ZUV_AVX2 __m256i Earlier(__m256i current, __m256i previous) {
  return _mm256_alignr_epi8(current, _mm256_permute2x128_si256(previous, current, 0x21), 16 - kBack);
}

// What a block of UTF-8 holds, read with the two bytes before it.
struct Utf8Block {
  std::uint32_t errors;     // bytes outside the well-formed one- to three-byte characters
  std::uint32_t ends;       // the last bytes of characters
  std::uint32_t twoByte;    // ends of two-byte characters to look up one by one
  std::uint32_t threeByte;  // ends of three-byte characters (all looked up one by one)
  __m256i bytes;            // the code-page byte at the other ends (ASCII and Latin-1 pairs)
};

ZUV_AVX2 inline __attribute__((always_inline)) Utf8Block ReadUtf8Block(__m256i current, __m256i previous) {
  const __m256i before1 = Earlier<1>(current, previous);
  const __m256i before2 = Earlier<2>(current, previous);
  // Continuation bytes 0x80..0xBF are -128..-65 as signed bytes.
  const __m256i continuation = _mm256_cmpgt_epi8(Splat(0xC0), current);
  const __m256i afterLead2 = InRange(before1, 0xC2, 0xDF);
  const __m256i afterLead3 = InRange(before1, 0xE0, 0xEF);
  const __m256i twoAfterLead3 = InRange(before2, 0xE0, 0xEF);
  const __m256i wanted = _mm256_or_si256(_mm256_or_si256(afterLead2, afterLead3), twoAfterLead3);
  // C0 and C1 only start overlong forms; F0 and above start four-byte characters or nothing.
  const __m256i otherLead = _mm256_or_si256(InRange(current, 0xC0, 0xC1), InRange(current, 0xF0, 0xFF));
  // After E0 the next byte must be A0..BF (else the form is overlong), after ED 80..9F (else
  // a surrogate): bit 5 of the continuation byte.
  const __m256i upperHalf = _mm256_cmpeq_epi8(_mm256_and_si256(current, Splat(0x20)), Splat(0x20));
  const __m256i outOfRange = _mm256_or_si256(_mm256_andnot_si256(upperHalf, Equal(before1, 0xE0)),
                                             _mm256_and_si256(upperHalf, Equal(before1, 0xED)));
  Utf8Block block;
  block.errors = MaskOf(_mm256_or_si256(_mm256_xor_si256(wanted, continuation), _mm256_or_si256(otherLead, outOfRange)));
  const std::uint32_t ascii = ~MaskOf(current);
  const std::uint32_t twoByte = MaskOf(_mm256_and_si256(continuation, afterLead2));
  block.threeByte = MaskOf(_mm256_and_si256(continuation, twoAfterLead3));
  block.ends = ascii | twoByte | block.threeByte;
  // C3 80..BF are U+00C0..U+00FF, C2 A0..BF U+00A0..U+00BF: their bytes, C3's 0x40 higher.
  const __m256i afterC3 = Equal(before1, 0xC3);
  const __m256i latin1 = _mm256_or_si256(afterC3, _mm256_and_si256(Equal(before1, 0xC2), upperHalf));
  block.twoByte = twoByte & ~MaskOf(latin1);
  block.bytes = _mm256_add_epi8(current, _mm256_and_si256(afterC3, Splat(0x40)));
  return block;
}

// Writes the bytes at the places set in keep, in order, to out, and answers how many.
// Four 8-byte stores write up to 32 bytes: out must have room for 32.
ZUV_AVX2 std::size_t PackBytes(__m256i bytes, std::uint32_t keep, std::uint8_t* out) {
  constexpr std::uint64_t kSecondEight = 0x0808080808080808u;  // shuffle places 8..15 of each half
  const __m256i shuffle = _mm256_setr_epi64x(
      static_cast<long long>(kPackEight[keep & 0xFF]), static_cast<long long>(kPackEight[(keep >> 8) & 0xFF] + kSecondEight),
      static_cast<long long>(kPackEight[(keep >> 16) & 0xFF]), static_cast<long long>(kPackEight[keep >> 24] + kSecondEight));
  const __m256i packed = _mm256_shuffle_epi8(bytes, shuffle);
  const __m128i low = _mm256_castsi256_si128(packed);
  const __m128i high = _mm256_extracti128_si256(packed, 1);
  std::size_t written = 0;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), low);
  written += Count(keep & 0xFF);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + written), _mm_unpackhi_epi64(low, low));
  written += Count((keep >> 8) & 0xFF);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + written), high);
  written += Count((keep >> 16) & 0xFF);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + written), _mm_unpackhi_epi64(high, high));
  return written + Count(keep >> 24);
}

// The bytes of the well-formed two- and three-byte characters that end at the places in
// `ends` of the block at `block`, to where PackBytes put the places (of allEnds). Without
// a branch on the length, which random text makes hard to foresee.
void LookUpCharacters(const std::uint8_t* block, std::uint32_t ends, std::uint32_t allEnds, std::uint8_t* out) {
  for (; ends != 0; ends &= ends - 1) {
    const auto place = static_cast<unsigned>(__builtin_ctz(ends));
    const std::uint8_t* last = block + place;
    const bool twoBytes = last[-1] >= 0xC0;
    const std::uint8_t lead = *(last - (twoBytes ? 1 : 2));
    const char32_t high = twoBytes ? char32_t{lead & 0x1Fu} << 6 : char32_t{lead & 0x0Fu} << 12 | char32_t{last[-1] & 0x3Fu} << 6;
    out[Count(allEnds & ((1u << place) - 1))] = ByteOfCharacter(high | (last[0] & 0x3Fu));
  }
}

// How many bytes at the end of a block of well-formed UTF-8 belong to a character that goes
// on into the next block: 1 after a lead byte, 2 after a three-byte lead (then the last
// byte is a continuation byte, not a lead).
std::size_t OpenBytes(const std::uint8_t* blockEnd) {
  return static_cast<std::size_t>(blockEnd[-1] >= 0xC0) + 2 * static_cast<std::size_t>(blockEnd[-2] >= 0xE0);
}

// Runs the blocks from at, a character boundary, for as long as they are well-formed, and
// answers the offset of the block that is not (or of the first that does not fit whole).
// at is moved to the first character not yet written. With kWrite the characters' bytes
// go to out from written on, which is moved on: every write stays within the first
// offset + 32 bytes of out (written never passes the offset of the block, and out has room
// for all of the text).
template <bool kWrite>
ZUV_AVX2 inline __attribute__((always_inline)) std::size_t RunWellFormedBlocks(std::span<const std::uint8_t> text,
                                                                               std::size_t& at, std::uint8_t* out,
                                                                               std::size_t& written) {
  const std::uint8_t* in = text.data();
  const std::size_t size = text.size();
  std::size_t put = written;                  // kept here, where stores of bytes cannot change it
  __m256i previous = _mm256_setzero_si256();  // before a character boundary: as if ASCII
  std::size_t open = 0;
  std::size_t offset = at;
  for (; offset + kBlock <= size; offset += kBlock) {
    const __m256i current = Load(in + offset);
    if (MaskOf(current) == 0 && open == 0) {
      if constexpr (kWrite) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + put), current);
        put += kBlock;
      }
    } else {
      const Utf8Block block = ReadUtf8Block(current, previous);
      if (block.errors != 0) break;
      if constexpr (kWrite) {
        PackBytes(block.bytes, block.ends, out + put);
        LookUpCharacters(in + offset, block.twoByte | block.threeByte, block.ends, out + put);
        put += Count(block.ends);
      }
      open = OpenBytes(in + offset + kBlock);
    }
    previous = current;
  }
  at = offset - open;
  written = put;
  return offset;
}

// The shuffle of kPackPairs for mask, and the packed pairs it makes written to out.
ZUV_AVX2 __m128i PairShuffleOf(std::uint32_t mask) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(kPackPairs[mask].places));
}
ZUV_AVX2 void PutPairs(__m128i packed, std::uint32_t mask, char*& out) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
  out += 8 + Count(mask);
}

}  // namespace

ZUV_AVX2 std::size_t ToCodePageAvx2(std::span<const std::uint8_t> text, std::uint8_t* out) {
  std::size_t at = 0;
  std::size_t written = 0;
  while (at + kBlock <= text.size()) {
    const std::size_t stopped = RunWellFormedBlocks<true>(text, at, out, written);
    if (stopped + kBlock > text.size()) break;
    // The block that is not well-formed, character by character.
    while (at < stopped + kBlock) out[written++] = ByteOfUtf8At(text, at);
  }
  return written + ToCodePageScalar(text.subspan(at), out + written);
}

ZUV_AVX2 std::optional<std::size_t> FirstInvalidAvx2(std::span<const std::uint8_t> text) {
  std::size_t at = 0;
  std::size_t unused = 0;
  while (at + kBlock <= text.size()) {
    const std::size_t stopped = RunWellFormedBlocks<false>(text, at, nullptr, unused);
    if (stopped + kBlock > text.size()) break;
    while (at < stopped + kBlock) {
      const std::size_t start = at;
      if (!DecodeUtf8(text, at)) return start;
    }
  }
  const std::optional<std::size_t> rest = FirstInvalidScalar(text.subspan(at));
  return rest ? std::optional<std::size_t>(at + *rest) : std::nullopt;
}

ZUV_AVX2 std::size_t Utf8LengthAvx2(std::span<const std::uint8_t> bytes) {
  // Each byte from 0x80 on makes one more byte; those of 0x80..0x9F with a three-byte
  // character one more again.
  const __m256i lowTable = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kThreeByteHighControls.data())));
  const __m256i highTable = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kThreeByteHighControls.data() + 16)));
  const __m256i zero = _mm256_setzero_si256();
  __m256i extra = zero;  // in four 64-bit lanes
  std::size_t at = 0;
  for (; at + kBlock <= bytes.size(); at += kBlock) {
    const __m256i x = Load(bytes.data() + at);
    const __m256i low = _mm256_and_si256(x, Splat(0x0F));
    const __m256i upperSixteen = Equal(_mm256_and_si256(x, Splat(0x10)), 0x10);
    const __m256i three = _mm256_blendv_epi8(_mm256_shuffle_epi8(lowTable, low), _mm256_shuffle_epi8(highTable, low), upperSixteen);
    const __m256i highControl = Equal(_mm256_and_si256(x, Splat(0xE0)), 0x80);
    const __m256i more = _mm256_add_epi8(_mm256_and_si256(_mm256_cmpgt_epi8(zero, x), Splat(1)), _mm256_and_si256(highControl, three));
    extra = _mm256_add_epi64(extra, _mm256_sad_epu8(more, zero));
  }
  const __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(extra), _mm256_extracti128_si256(extra, 1));
  const auto total = static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_add_epi64(halves, _mm_unpackhi_epi64(halves, halves))));
  return at + total + Utf8LengthScalar(bytes.subspan(at));
}

ZUV_AVX2 void ToUtf8Avx2(std::span<const std::uint8_t> bytes, char* out) {
  const std::uint8_t* in = bytes.data();
  std::size_t at = 0;
  // A block writes past its own text by at most 8 bytes (16-byte stores of 8 to 16 bytes of
  // Latin-1 pairs; 4-byte table words of 1 to 3 bytes), and the 32 or more bytes after the
  // block make at least 32 bytes of text.
  for (; at + 2 * kBlock <= bytes.size(); at += kBlock) {
    const __m256i x = Load(in + at);
    const std::uint32_t high = MaskOf(x);
    if (high == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), x);
      out += kBlock;
      continue;
    }
    const __m256i highControl = Equal(_mm256_and_si256(x, Splat(0xE0)), 0x80);
    if (!_mm256_testz_si256(highControl, highControl)) {
      for (std::size_t i = 0; i < kBlock; ++i) {
        const std::uint32_t word = kUtf8Words[in[at + i]];
        std::memcpy(out, &word, sizeof word);
        out += word >> 24;
      }
      continue;
    }
    // ASCII and Latin-1: each byte from 0xA0 on becomes C2 or C3 (its top two bits) and a
    // continuation byte with its low six bits.
    const __m256i isHigh = _mm256_cmpgt_epi8(_mm256_setzero_si256(), x);
    const __m256i lead = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(x, 6), Splat(0x03)), Splat(0xC0));
    const __m256i continuation = _mm256_or_si256(_mm256_and_si256(x, Splat(0x3F)), Splat(0x80));
    const __m256i first = _mm256_blendv_epi8(x, lead, isHigh);
    // Characters 0-7 and 16-23 in pairs, then 8-15 and 24-31.
    const __m256i pairsA = _mm256_unpacklo_epi8(first, continuation);
    const __m256i pairsB = _mm256_unpackhi_epi8(first, continuation);
    const __m256i packedA = _mm256_shuffle_epi8(
        pairsA, _mm256_inserti128_si256(_mm256_castsi128_si256(PairShuffleOf(high & 0xFF)), PairShuffleOf((high >> 16) & 0xFF), 1));
    const __m256i packedB = _mm256_shuffle_epi8(
        pairsB, _mm256_inserti128_si256(_mm256_castsi128_si256(PairShuffleOf((high >> 8) & 0xFF)), PairShuffleOf(high >> 24), 1));
    PutPairs(_mm256_castsi256_si128(packedA), high & 0xFF, out);
    PutPairs(_mm256_castsi256_si128(packedB), (high >> 8) & 0xFF, out);
    PutPairs(_mm256_extracti128_si256(packedA, 1), (high >> 16) & 0xFF, out);
    PutPairs(_mm256_extracti128_si256(packedB, 1), high >> 24, out);
  }
  ToUtf8Scalar(bytes.subspan(at), out);
}

}  // namespace zuv::format::code_page_detail

#endif  // ZUV_FORMAT_X86
