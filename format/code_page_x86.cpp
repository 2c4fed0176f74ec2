// The code-page conversions' AVX2 forms (compiled for it here, run only where
// AvailableForms finds it).
//
// UTF-8 to the code page, 32 bytes a block, from a character boundary on. A block goes
// the fast way when its bytes, with the two before it, are well-formed UTF-8 of one- to
// three-byte characters (checked a pair of bytes at a time by three table look-ups): the
// exact decoding reads such text character by character too, so both give the same bytes.
// Each character's byte is made at its last byte and the bytes at the last bytes packed
// together, all in the vector: ASCII as it is, Latin-1 pairs (C2 A0..C3 BF) by a sum, the
// others (C2 80..9F, and the two- and three-byte characters beyond U+00FF) by a table that
// their last byte and the bytes before it pick an entry of. A character may begin in one
// block and end in the next. A block with anything else (four-byte characters, malformed
// bytes) goes character by character through the exact decoding, from the first character
// not yet written to the block's end; then the blocks begin again.
//
// The code page to UTF-8: blocks of ASCII go across whole, blocks of ASCII and Latin-1
// (0xA0..0xFF: C2/C3 and one more byte) are spread into pairs in the vector and packed,
// and blocks with bytes 0x80..0x9F (two or three bytes each) go byte by byte through the
// table of UTF-8 words.
#include "format/code_page_forms.h"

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

// The code page's characters beyond ASCII and Latin-1 from U+00A0, which are those of the
// bytes 0x80..0x9F, looked up in the vector by the byte that ends each (its continuation
// byte's low six bits) and the bytes before it, its prefix: the lead of a two-byte
// character, which is C0..CF, or the middle byte of a three-byte one, whose lead is E2 and
// whose middle byte is 80..8F. Each prefix has a tag (1..7) and a 6-bit key that moves its
// last bytes to places of their own in one table of 64 entries: entry (last & 0x3F) ^ key
// holds the tag in its top three bits and the byte's low five bits. A character whose
// prefix has no tag, or whose entry has another tag, is not in the code page.
struct OtherCharacters {
  std::array<std::uint8_t, 16> tagOfLead{};  // tag << 5 of leads C0..CF, by their low four bits
  std::array<std::uint8_t, 16> keyOfLead{};
  std::array<std::uint8_t, 16> tagOfMiddle{};  // the same for the middle bytes 80..8F after E2
  std::array<std::uint8_t, 16> keyOfMiddle{};
  std::array<std::uint8_t, 64> entries{};
};

constexpr std::uint8_t kThreeByteLead = 0xE2;

inline constexpr OtherCharacters kOtherCharacters = [] {
  // The prefixes (lead, or 0x100 + middle byte) in the order first met, and their last bytes.
  std::array<unsigned, 8> prefixes{};
  std::array<std::array<std::uint8_t, 32>, 8> lasts{};
  std::array<unsigned, 8> counts{};
  unsigned found = 0;
  for (unsigned byte = 0x80; byte < 0xA0; ++byte) {
    const std::uint32_t word = kUtf8Words[byte];
    const unsigned length = word >> 24;
    const unsigned lead = word & 0xFF;
    const unsigned middle = (word >> 8) & 0xFF;
    if (length == 2 && (lead & 0xF0) != 0xC0) throw "a two-byte character's lead is not C0..CF";
    if (length == 3 && (lead != kThreeByteLead || (middle & 0xF0) != 0x80))
      throw "a three-byte character is not E2 80..8F xx";
    if (length != 2 && length != 3) throw "a byte of 0x80..0x9F is not a two- or three-byte character";
    const unsigned prefix = length == 2 ? lead : 0x100 | middle;
    unsigned row = 0;
    while (row < found && prefixes[row] != prefix) ++row;
    if (row == found) {
      if (found == 7) throw "more than seven prefixes";
      prefixes[found++] = prefix;
    }
    lasts[row][counts[row]++] = static_cast<std::uint8_t>((word >> (8 * (length - 1))) & 0x3F);
  }
  OtherCharacters tables;
  std::array<bool, 64> taken{};
  std::array<bool, 8> placed{};
  for (unsigned round = 0; round < found; ++round) {
    // The prefix with the most characters first, then a key that finds all their places free.
    unsigned row = 8;
    for (unsigned r = 0; r < found; ++r) {
      if (!placed[r] && (row == 8 || counts[r] > counts[row])) row = r;
    }
    placed[row] = true;
    unsigned key = 0;
    for (;; ++key) {
      if (key == 64) throw "no key places a prefix's characters";
      bool free = true;
      for (unsigned i = 0; i < counts[row]; ++i) free = free && !taken[lasts[row][i] ^ key];
      if (free) break;
    }
    const auto tag = static_cast<std::uint8_t>((row + 1) << 5);
    for (unsigned i = 0; i < counts[row]; ++i) taken[lasts[row][i] ^ key] = true;
    const unsigned prefix = prefixes[row];
    (prefix < 0x100 ? tables.tagOfLead : tables.tagOfMiddle)[prefix & 0x0F] = tag;
    (prefix < 0x100 ? tables.keyOfLead : tables.keyOfMiddle)[prefix & 0x0F] = static_cast<std::uint8_t>(key);
  }
  for (unsigned byte = 0x80; byte < 0xA0; ++byte) {
    const std::uint32_t word = kUtf8Words[byte];
    const unsigned length = word >> 24;
    const unsigned prefix = length == 2 ? word & 0xFF : 0x100 | ((word >> 8) & 0xFF);
    const unsigned last = (word >> (8 * (length - 1))) & 0x3F;
    const bool lead = prefix < 0x100;
    const unsigned key = (lead ? tables.keyOfLead : tables.keyOfMiddle)[prefix & 0x0F];
    const std::uint8_t tag = (lead ? tables.tagOfLead : tables.tagOfMiddle)[prefix & 0x0F];
    tables.entries[last ^ key] = static_cast<std::uint8_t>(tag | (byte & 0x1F));
  }
  return tables;
}();

// Which of the bytes 0x80..0x8F and 0x90..0x9F have a three-byte character: 1 or 0.
constexpr std::array<std::uint8_t, 32> kThreeByteHighControls = [] {
  std::array<std::uint8_t, 32> three{};
  for (unsigned i = 0; i < 32; ++i) three[i] = Utf8LengthOf(static_cast<std::uint8_t>(0x80 + i)) == 3 ? 1 : 0;
  return three;
}();

// The low 64-bit lane as a size. A 32-bit build reads its low half: a count of bytes there
// is below 2^32.
ZUV_AVX2 std::size_t LowLaneAsSize(__m128i v) {
#ifdef __x86_64__
  return static_cast<std::size_t>(_mm_cvtsi128_si64(v));
#else
  return static_cast<std::size_t>(static_cast<std::uint32_t>(_mm_cvtsi128_si32(v)));
#endif
}

unsigned Count(std::uint32_t mask) { return static_cast<unsigned>(__builtin_popcount(mask)); }

ZUV_AVX2 __m256i Load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
ZUV_AVX2 __m256i Splat(std::uint8_t byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
ZUV_AVX2 std::uint32_t MaskOf(__m256i v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }
ZUV_AVX2 __m256i Equal(__m256i v, std::uint8_t byte) { return _mm256_cmpeq_epi8(v, Splat(byte)); }

// The bytes kBack places earlier, across the block before.
template <int kBack>
ZUV_AVX2 __m256i Earlier(__m256i current, __m256i previous) {
  return _mm256_alignr_epi8(current, _mm256_permute2x128_si256(previous, current, 0x21), 16 - kBack);
}

ZUV_AVX2 __m256i Table16(const std::uint8_t* table) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

// Well-formed UTF-8 of one- to three-byte characters, checked two bytes at a time: each
// rule that a byte and the one before it can break has a bit, set in three tables by the
// earlier byte's high and low four bits and the later byte's high four bits, so that the
// bit is in all three only for a pair that breaks it.
namespace rules {
constexpr std::uint8_t kCutShort = 1;             // a lead, then no continuation byte
constexpr std::uint8_t kTooLong = 2;              // ASCII, then a continuation byte
constexpr std::uint8_t kOverlongTwo = 4;          // C0 or C1, then a continuation byte
constexpr std::uint8_t kOverlongThree = 8;        // E0, then 80..9F
constexpr std::uint8_t kSurrogate = 16;           // ED, then A0..BF
constexpr std::uint8_t kFourByte = 32;            // F0..FF, then anything (left to the exact decoding)
constexpr std::uint8_t kTwoContinuations = 0x80;  // well-formed only as the third byte of three
constexpr std::uint8_t kAnyLow = kCutShort | kTooLong | kFourByte | kTwoContinuations;
}  // namespace rules

alignas(16) constexpr std::uint8_t kEarlierHigh[16] = {rules::kTooLong,
                                                       rules::kTooLong,
                                                       rules::kTooLong,
                                                       rules::kTooLong,
                                                       rules::kTooLong,
                                                       rules::kTooLong,
                                                       rules::kTooLong,
                                                       rules::kTooLong,
                                                       rules::kTwoContinuations,
                                                       rules::kTwoContinuations,
                                                       rules::kTwoContinuations,
                                                       rules::kTwoContinuations,
                                                       rules::kCutShort | rules::kOverlongTwo,
                                                       rules::kCutShort,
                                                       rules::kCutShort | rules::kOverlongThree | rules::kSurrogate,
                                                       rules::kCutShort | rules::kFourByte};
alignas(16) constexpr std::uint8_t kEarlierLow[16] = {rules::kAnyLow | rules::kOverlongTwo | rules::kOverlongThree,
                                                      rules::kAnyLow | rules::kOverlongTwo,
                                                      rules::kAnyLow,
                                                      rules::kAnyLow,
                                                      rules::kAnyLow,
                                                      rules::kAnyLow,
                                                      rules::kAnyLow,
                                                      rules::kAnyLow,
                                                      rules::kAnyLow,
                                                      rules::kAnyLow,
                                                      rules::kAnyLow,
                                                      rules::kAnyLow,
                                                      rules::kAnyLow,
                                                      rules::kAnyLow | rules::kSurrogate,
                                                      rules::kAnyLow,
                                                      rules::kAnyLow};
constexpr std::uint8_t kAfterAscii = rules::kCutShort | rules::kFourByte;
constexpr std::uint8_t kContinuation =
    rules::kTooLong | rules::kOverlongTwo | rules::kTwoContinuations | rules::kFourByte;
alignas(16) constexpr std::uint8_t kLaterHigh[16] = {kAfterAscii,
                                                     kAfterAscii,
                                                     kAfterAscii,
                                                     kAfterAscii,
                                                     kAfterAscii,
                                                     kAfterAscii,
                                                     kAfterAscii,
                                                     kAfterAscii,
                                                     kContinuation | rules::kOverlongThree,
                                                     kContinuation | rules::kOverlongThree,
                                                     kContinuation | rules::kSurrogate,
                                                     kContinuation | rules::kSurrogate,
                                                     kAfterAscii,
                                                     kAfterAscii,
                                                     kAfterAscii,
                                                     kAfterAscii};

// What a block of UTF-8 holds, read with the two bytes before it.
struct Utf8Block {
  __m256i errors;        // non-zero at bytes outside well-formed one- to three-byte characters
  std::uint32_t leads;   // the leads of two- and three-byte characters
  std::uint32_t leads3;  // the leads of three-byte characters
  std::uint32_t upper;   // bit 5 of each byte (80..9F or A0..BF for a continuation byte)
  std::uint32_t high;    // the bytes from 0x80 on
  __m256i before1;
  __m256i before2;
};

ZUV_AVX2 inline __attribute__((always_inline)) Utf8Block ReadUtf8Block(__m256i current, __m256i previous) {
  Utf8Block block;
  block.before1 = Earlier<1>(current, previous);
  block.before2 = Earlier<2>(current, previous);
  const __m256i lowFour = Splat(0x0F);
  const __m256i broken = _mm256_and_si256(
      _mm256_and_si256(
          _mm256_shuffle_epi8(Table16(kEarlierHigh), _mm256_and_si256(_mm256_srli_epi16(block.before1, 4), lowFour)),
          _mm256_shuffle_epi8(Table16(kEarlierLow), _mm256_and_si256(block.before1, lowFour))),
      _mm256_shuffle_epi8(Table16(kLaterHigh), _mm256_and_si256(_mm256_srli_epi16(current, 4), lowFour)));
  // Two bytes after a lead E0..FF (its top bit set only there) a continuation byte must follow one.
  const __m256i third = _mm256_and_si256(_mm256_subs_epu8(block.before2, Splat(0xE0 - 0x80)), Splat(0x80));
  block.errors = _mm256_xor_si256(broken, third);
  block.high = MaskOf(current);
  const std::uint32_t bit6 = MaskOf(_mm256_slli_epi16(current, 1));
  block.upper = MaskOf(_mm256_slli_epi16(current, 2));
  block.leads = block.high & bit6;
  block.leads3 = block.leads & block.upper;
  return block;
}

// The bytes of eight at the places set in mask, to out + at: answers at moved past them.
ZUV_AVX2 std::size_t PackEight(__m128i eight, unsigned mask, std::uint8_t* out, std::size_t at) {
  const __m128i shuffle = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kPackEight[mask]));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), _mm_shuffle_epi8(eight, shuffle));
  return at + Count(mask);
}

// Writes the bytes at the places set in keep, in order, to out, and answers how many.
// Four 8-byte stores write up to 32 bytes: out must have room for 32.
ZUV_AVX2 std::size_t PackBytes(__m256i bytes, std::uint32_t keep, std::uint8_t* out) {
  const __m128i low = _mm256_castsi256_si128(bytes);
  const __m128i high = _mm256_extracti128_si256(bytes, 1);
  std::size_t written = PackEight(low, keep & 0xFF, out, 0);
  written = PackEight(_mm_srli_si128(low, 8), (keep >> 8) & 0xFF, out, written);
  written = PackEight(high, (keep >> 16) & 0xFF, out, written);
  return PackEight(_mm_srli_si128(high, 8), keep >> 24, out, written);
}

// The entries of a table of 64 bytes at places 0..63: by the low four bits in each quarter
// of it, then by bits 4 and 5 (moved up to the top bit, which blendv reads).
ZUV_AVX2 __m256i LookUp64(const std::array<std::uint8_t, 64>& table, __m256i places) {
  const __m256i byFour = _mm256_slli_epi16(places, 3);
  const __m256i byFive = _mm256_slli_epi16(places, 2);
  const __m256i low = _mm256_blendv_epi8(_mm256_shuffle_epi8(Table16(table.data()), places),
                                         _mm256_shuffle_epi8(Table16(table.data() + 16), places), byFour);
  const __m256i high = _mm256_blendv_epi8(_mm256_shuffle_epi8(Table16(table.data() + 32), places),
                                          _mm256_shuffle_epi8(Table16(table.data() + 48), places), byFour);
  return _mm256_blendv_epi8(low, high, byFive);
}

// The code-page bytes of the two- and three-byte characters beyond Latin-1 at their last
// bytes in a well-formed block ('?' for those the code page lacks), by kOtherCharacters.
ZUV_AVX2 __attribute__((noinline)) __m256i OtherCharacterBytes(__m256i current, __m256i before1, __m256i before2) {
  const OtherCharacters& t = kOtherCharacters;
  // Shuffle places: a lead C0..CF (or a middle byte 80..8F) as its low four bits, any other
  // byte as a place with the top bit set, which gives zero.
  const __m256i leadPlace = _mm256_adds_epu8(_mm256_sub_epi8(before1, Splat(0xC0)), Splat(0x70));
  const __m256i middlePlace = _mm256_adds_epu8(_mm256_sub_epi8(before1, Splat(0x80)), Splat(0x70));
  const __m256i middleTag =
      _mm256_and_si256(Equal(before2, kThreeByteLead), _mm256_shuffle_epi8(Table16(t.tagOfMiddle.data()), middlePlace));
  const __m256i tag = _mm256_or_si256(_mm256_shuffle_epi8(Table16(t.tagOfLead.data()), leadPlace), middleTag);
  const __m256i key = _mm256_or_si256(_mm256_shuffle_epi8(Table16(t.keyOfLead.data()), leadPlace),
                                      _mm256_shuffle_epi8(Table16(t.keyOfMiddle.data()), middlePlace));
  const __m256i entry = LookUp64(t.entries, _mm256_xor_si256(_mm256_and_si256(current, Splat(0x3F)), key));
  const __m256i found = _mm256_andnot_si256(_mm256_cmpeq_epi8(tag, _mm256_setzero_si256()),
                                            _mm256_cmpeq_epi8(_mm256_and_si256(entry, Splat(0xE0)), tag));
  return _mm256_blendv_epi8(Splat('?'), _mm256_or_si256(_mm256_and_si256(entry, Splat(0x1F)), Splat(0x80)), found);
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
  std::uint32_t open = 0;                     // bytes at the end of the block before of a character not yet ended
  std::uint32_t middle = 0;                   // 1 when the block begins with the middle byte of a three-byte character
  std::size_t offset = at;
  for (; offset + kBlock <= size; offset += kBlock) {
    const __m256i current = Load(in + offset);
    // One test of both, since whether a character is open is hard to foresee.
    if ((MaskOf(current) | open) == 0) {
      if constexpr (kWrite) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + put), current);
        put += kBlock;
      }
      middle = 0;
    } else {
      const Utf8Block block = ReadUtf8Block(current, previous);
      if (!_mm256_testz_si256(block.errors, block.errors)) break;
      if constexpr (kWrite) {
        // Every byte but the leads and the middle bytes of three-byte characters ends one.
        const std::uint32_t ends = ~(block.leads | block.leads3 << 1 | middle);
        // ASCII as it is; C3 80..BF are U+00C0..U+00FF, C2 A0..BF U+00A0..U+00BF: their
        // last bytes, C3's 0x40 higher.
        const __m256i afterC2 = Equal(block.before1, 0xC2);
        const __m256i afterC3 = Equal(block.before1, 0xC3);
        __m256i bytes = _mm256_add_epi8(current, _mm256_and_si256(afterC3, Splat(0x40)));
        const std::uint32_t latin1 = MaskOf(afterC3) | (MaskOf(afterC2) & block.upper);
        if ((ends & block.high & ~latin1) != 0) {
          // The top bit set at the continuation bytes other than Latin-1's.
          const __m256i latin1Bytes =
              _mm256_or_si256(afterC3, _mm256_and_si256(afterC2, _mm256_slli_epi16(current, 2)));
          bytes = _mm256_blendv_epi8(bytes, OtherCharacterBytes(current, block.before1, block.before2),
                                     _mm256_andnot_si256(latin1Bytes, current));
        }
        put += PackBytes(bytes, ends, out + put);
      }
      open = (block.leads >> 31) + 2 * ((block.leads3 >> 30) & 1);
      middle = block.leads3 >> 31;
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

// The bytes of UTF-8 beyond one a byte that 32 code-page bytes make, in four 64-bit sums:
// one for each byte from 0x80 on, another for those of 0x80..0x9F with a three-byte
// character (their low five bits look it up in the two halves of the table).
ZUV_AVX2 __m256i ExtraUtf8Bytes(__m256i x, __m256i lowTable, __m256i highTable) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low = _mm256_and_si256(x, Splat(0x0F));
  const __m256i upperSixteen = Equal(_mm256_and_si256(x, Splat(0x10)), 0x10);
  const __m256i three =
      _mm256_blendv_epi8(_mm256_shuffle_epi8(lowTable, low), _mm256_shuffle_epi8(highTable, low), upperSixteen);
  const __m256i highControl = Equal(_mm256_and_si256(x, Splat(0xE0)), 0x80);
  const __m256i more =
      _mm256_add_epi8(_mm256_and_si256(_mm256_cmpgt_epi8(zero, x), Splat(1)), _mm256_and_si256(highControl, three));
  return _mm256_sad_epu8(more, zero);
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
  const __m256i lowTable = Table16(kThreeByteHighControls.data());
  const __m256i highTable = Table16(kThreeByteHighControls.data() + 16);
  __m256i extra = _mm256_setzero_si256();  // in four 64-bit lanes
  std::size_t at = 0;
  // Four blocks at a time; four of ASCII add nothing and are only looked at.
  for (; at + 4 * kBlock <= bytes.size(); at += 4 * kBlock) {
    const std::uint8_t* p = bytes.data() + at;
    const __m256i blocks[4] = {Load(p), Load(p + kBlock), Load(p + 2 * kBlock), Load(p + 3 * kBlock)};
    if (MaskOf(_mm256_or_si256(_mm256_or_si256(blocks[0], blocks[1]), _mm256_or_si256(blocks[2], blocks[3]))) == 0)
      continue;
    for (const __m256i& x : blocks) extra = _mm256_add_epi64(extra, ExtraUtf8Bytes(x, lowTable, highTable));
  }
  for (; at + kBlock <= bytes.size(); at += kBlock)
    extra = _mm256_add_epi64(extra, ExtraUtf8Bytes(Load(bytes.data() + at), lowTable, highTable));
  const __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(extra), _mm256_extracti128_si256(extra, 1));
  const auto total = LowLaneAsSize(_mm_add_epi64(halves, _mm_unpackhi_epi64(halves, halves)));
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
    const __m256i packedA =
        _mm256_shuffle_epi8(pairsA, _mm256_inserti128_si256(_mm256_castsi128_si256(PairShuffleOf(high & 0xFF)),
                                                            PairShuffleOf((high >> 16) & 0xFF), 1));
    const __m256i packedB =
        _mm256_shuffle_epi8(pairsB, _mm256_inserti128_si256(_mm256_castsi128_si256(PairShuffleOf((high >> 8) & 0xFF)),
                                                            PairShuffleOf(high >> 24), 1));
    PutPairs(_mm256_castsi256_si128(packedA), high & 0xFF, out);
    PutPairs(_mm256_castsi256_si128(packedB), (high >> 8) & 0xFF, out);
    PutPairs(_mm256_extracti128_si256(packedA, 1), (high >> 16) & 0xFF, out);
    PutPairs(_mm256_extracti128_si256(packedB, 1), high >> 24, out);
  }
  ToUtf8Scalar(bytes.subspan(at), out);
}

}  // namespace zuv::format::code_page_detail

#endif  // ZUV_FORMAT_X86
