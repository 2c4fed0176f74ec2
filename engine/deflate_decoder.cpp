#include "engine/deflate_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

#include "engine/adler32.h"

#if defined(__x86_64__) && defined(__GNUC__)
// x86-64 with GCC or clang: the quick loop is built a second time for processors with
// BMI2 (masks and shifts by a register in one instruction each), chosen at run time.
#define ZUV_DECODER_BMI2 1
#endif

namespace zuv::engine {
namespace {

// ---- What the codes of a deflate block stand for -------------------------------------

enum class Kind : std::uint8_t { kLiteral, kLength, kEnd, kSubtable, kInvalid, kDistance };

// One entry of a decoding table, packed in 32 bits so that a lookup is a single load: what
// the next code in the stream stands for and how many bits it takes, its extra bits
// included. A subtable entry sends the bits after the root bits to value + those bits,
// with bits index bits.
//   bits 0-7: the bits to drop (never more than 28, so a shift may use the whole field)
//   bits 8-11: the code's own bits, without the extra bits
//   bits 12-14: the kind (a literal is 0, so that testing for one is a single test)
//   bits 16-31: a literal's byte; a length's or distance's base; a precode symbol; a
//   subtable's start
class Entry {
 public:
  constexpr Entry(unsigned value, Kind kind, unsigned extraBits = 0)
      : packed_((value << kValueShift) | (static_cast<unsigned>(kind) << kKindShift) | extraBits) {}
  // Left undefined: the decoder's tables are filled before they are read.
  Entry() = default;

  // The entry once its code, codeLength long, is known.
  constexpr Entry WithCode(unsigned codeLength) const {
    Entry coded = *this;
    coded.packed_ += codeLength | (codeLength << kCodeBitsShift);
    return coded;
  }

  Kind kind() const { return static_cast<Kind>((packed_ >> kKindShift) & 7); }
  bool IsLiteral() const { return (packed_ & kKindMask) == 0; }
  unsigned bits() const { return packed_ & 0xFF; }
  unsigned value() const { return packed_ >> kValueShift; }
  // value plus the extra bits, read from the bits the entry was decoded from.
  unsigned ValueWithExtra(std::uint64_t decodedFrom) const {
    const unsigned codeBits = (packed_ >> kCodeBitsShift) & 0xF;
    return value() + static_cast<unsigned>((decodedFrom & ((std::uint64_t{1} << bits()) - 1)) >> codeBits);
  }

 private:
  static constexpr unsigned kCodeBitsShift = 8;
  static constexpr unsigned kKindShift = 12;
  static constexpr unsigned kKindMask = 7u << kKindShift;
  static constexpr unsigned kValueShift = 16;
  std::uint32_t packed_;
};
static_assert(sizeof(Entry) == 4 && static_cast<unsigned>(Kind::kLiteral) == 0);

constexpr unsigned kMaxCodeBits = 15;
constexpr unsigned kPrecodeBits = 7;
constexpr unsigned kLiteralRootBits = 10;
constexpr unsigned kDistanceRootBits = 8;
constexpr unsigned kLiteralCodes = 286;  // zlib refuses a table of more
constexpr unsigned kDistanceCodes = 30;
constexpr unsigned kEndOfBlock = 256;
// A table with its subtables; a code that would need more room is left to zlib.
constexpr std::size_t kLiteralTableSize = (std::size_t{1} << kLiteralRootBits) + 2048;
constexpr std::size_t kDistanceTableSize = (std::size_t{1} << kDistanceRootBits) + 1024;

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                         33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block sends the precode's code lengths.
constexpr std::array<std::uint8_t, 19> kPrecodeOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

constexpr Entry kInvalidEntry(0, Kind::kInvalid);

// What each symbol of a code stands for (closures, so that table building inlines them).
// The fixed code's literal/length codes 286 and 287 and distance codes 30 and 31 exist
// but zlib refuses them when they appear.
constexpr auto kLiteralLengthSymbol = [](unsigned symbol) -> Entry {
  if (symbol < kEndOfBlock) return {symbol, Kind::kLiteral};
  if (symbol == kEndOfBlock) return {0, Kind::kEnd};
  const unsigned index = symbol - kEndOfBlock - 1;
  if (index < kLengthBase.size()) return {kLengthBase[index], Kind::kLength, kLengthExtra[index]};
  return kInvalidEntry;
};

constexpr auto kDistanceSymbol = [](unsigned symbol) -> Entry {
  if (symbol < kDistanceBase.size()) return {kDistanceBase[symbol], Kind::kDistance, kDistanceExtra[symbol]};
  return kInvalidEntry;
};

constexpr auto kPrecodeSymbol = [](unsigned symbol) -> Entry { return {symbol, Kind::kLiteral}; };

// ---- Decoding tables, with zlib's rules for which code lengths make a code -------------

enum class CodeKind { kPrecode, kLiteralLength, kDistance };

constexpr std::array<std::uint8_t, 256> kReversedBytes = [] {
  std::array<std::uint8_t, 256> reversed{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned bits = 0;
    for (unsigned i = 0; i < 8; ++i) bits |= ((byte >> i) & 1) << (7 - i);
    reversed[byte] = static_cast<std::uint8_t>(bits);
  }
  return reversed;
}();

// Deflate sends a code's bits from its most significant one; the tables are indexed by
// the bits as they arrive.
unsigned Reversed(unsigned code, unsigned length) {
  const unsigned reversed16 = (unsigned{kReversedBytes[code & 0xFF]} << 8) | kReversedBytes[(code >> 8) & 0xFF];
  return reversed16 >> (16 - length);
}

// zlib's rules: an over-subscribed set of lengths is refused; an incomplete one is taken
// only for literal/length or distance codes made of a single one-bit code (the unused
// code then decodes as invalid), and no code at all only for distances (every distance
// code is then invalid). No precode code at all makes every length 0, which zlib then
// refuses for the missing end-of-block code, so it is refused here at once.
bool LengthsMakeACode(const std::array<unsigned, kMaxCodeBits + 1>& count, unsigned longest, CodeKind kind) {
  if (longest == 0) return kind == CodeKind::kDistance;
  int left = 1;
  for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
    left = 2 * left - static_cast<int>(count[length]);
    if (left < 0) return false;
  }
  return left == 0 || (kind != CodeKind::kPrecode && longest == 1);
}

// How many codes have each length (none counted for 0). Four counts run side by side:
// runs of one length would otherwise make one long chain of increments of one counter.
std::array<unsigned, kMaxCodeBits + 1> CountLengths(std::span<const std::uint8_t> lengths) {
  std::array<std::array<unsigned, kMaxCodeBits + 1>, 4> partial{};
  for (std::size_t i = 0; i < lengths.size(); ++i) ++partial[i % 4][lengths[i]];
  std::array<unsigned, kMaxCodeBits + 1> count{};
  for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
    count[length] = partial[0][length] + partial[1][length] + partial[2][length] + partial[3][length];
  }
  return count;
}

// Builds the table of the canonical code with these code lengths: the first maxRootBits
// bits of a code index the root table, longer codes go on into subtables placed after it.
// Entries no code reaches are invalid. False when zlib refuses the lengths or the table
// would not fit.
template <typename SymbolEntry>
bool BuildTable(std::span<const std::uint8_t> lengths, CodeKind kind, unsigned maxRootBits, std::span<Entry> table,
                SymbolEntry symbolEntry) {
  const std::array<unsigned, kMaxCodeBits + 1> count = CountLengths(lengths);
  unsigned longest = kMaxCodeBits;
  while (longest > 0 && count[longest] == 0) --longest;
  if (!LengthsMakeACode(count, longest, kind)) return false;
  // Always the whole root, however short the codes: the decoding loops then index with
  // constant masks, which leaves them registers for the rest.
  const unsigned rootBits = maxRootBits;
  const unsigned rootSize = 1u << rootBits;
  // Only a code of one 1-bit code, or of none, leaves root entries unreached.
  if (longest <= 1 && count[1] < 2) std::fill_n(table.begin(), rootSize, kInvalidEntry);

  // The symbols in the order of their codes: by length, then by symbol.
  std::array<unsigned, kMaxCodeBits + 2> start{};
  for (unsigned length = 1; length <= kMaxCodeBits; ++length) start[length + 1] = start[length] + count[length];
  const unsigned codes = start[kMaxCodeBits + 1];
  std::array<unsigned, kMaxCodeBits + 2> next = start;
  std::array<std::uint16_t, 288> sorted;
  for (unsigned symbol = 0; symbol < lengths.size(); ++symbol) {
    if (lengths[symbol] != 0) sorted[next[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
  }

  // In that order the codes count up, so the codes sharing a root entry come one after
  // another: each such run gets its subtable when it starts, as deep as the code needs.
  unsigned code = 0;
  unsigned previousLength = 0;
  unsigned subtablePrefix = rootSize;
  std::size_t used = rootSize;
  for (unsigned i = 0; i < codes; ++i) {
    const unsigned symbol = sorted[i];
    const unsigned length = lengths[symbol];
    if (i > 0) code = (code + 1) << (length - previousLength);
    previousLength = length;
    const unsigned reversed = Reversed(code, length);
    if (length <= rootBits) {
      const Entry entry = symbolEntry(symbol).WithCode(length);
      for (unsigned at = reversed; at < rootSize; at += 1u << length) table[at] = entry;
      continue;
    }
    const unsigned prefix = reversed & (rootSize - 1);
    if (prefix != subtablePrefix) {
      // The codes left, from this one on, fill the subtable exactly (the code is complete).
      unsigned indexBits = length - rootBits;
      unsigned filled = start[length] + count[length] - i;
      while (filled < (1u << indexBits)) {
        ++indexBits;
        filled = 2 * filled + count[rootBits + indexBits];
      }
      const std::size_t size = std::size_t{1} << indexBits;
      if (used + size > table.size()) return false;
      table[prefix] = Entry(static_cast<unsigned>(used), Kind::kSubtable, indexBits);
      used += size;
      subtablePrefix = prefix;
    }
    const Entry subtable = table[prefix];
    const Entry entry = symbolEntry(symbol).WithCode(length - rootBits);
    for (unsigned at = reversed >> rootBits; at < (1u << subtable.bits()); at += 1u << (length - rootBits)) {
      table[subtable.value() + at] = entry;
    }
  }
  return true;
}

struct HuffmanTables {
  std::array<Entry, kLiteralTableSize> literal;
  std::array<Entry, kDistanceTableSize> distance;

  bool Build(std::span<const std::uint8_t> literalLengths, std::span<const std::uint8_t> distanceLengths) {
    return BuildTable(literalLengths, CodeKind::kLiteralLength, kLiteralRootBits, literal, kLiteralLengthSymbol) &&
           BuildTable(distanceLengths, CodeKind::kDistance, kDistanceRootBits, distance, kDistanceSymbol);
  }
};

const HuffmanTables& FixedTables() {
  static const HuffmanTables tables = [] {
    HuffmanTables fixed{};
    std::array<std::uint8_t, 288> literal{};
    std::fill(literal.begin(), literal.begin() + 144, std::uint8_t{8});
    std::fill(literal.begin() + 144, literal.begin() + 256, std::uint8_t{9});
    std::fill(literal.begin() + 256, literal.begin() + 280, std::uint8_t{7});
    std::fill(literal.begin() + 280, literal.end(), std::uint8_t{8});
    std::array<std::uint8_t, 32> distance{};
    distance.fill(5);
    fixed.Build(literal, distance);
    return fixed;
  }();
  return tables;
}

// ---- Reading the stream's bits ----------------------------------------------------------

// Deflate's bits, least significant first. Past the end the stream reads as zero bytes,
// which are counted, so that a decoder that used them can tell (UsedZeros).
class BitReader {
 public:
  BitReader(const std::uint8_t* begin, const std::uint8_t* end) : begin_(begin), next_(begin), end_(end) {}

  // At least 56 bits are buffered afterwards. False once the reader has gone well past the
  // end, which only a stream cut short or damaged does.
  bool Refill() {
    if constexpr (std::endian::native == std::endian::little) {
      if (end_ - next_ >= 8) {
        // The whole word is taken in; only the bytes that fit are counted, and the bits
        // above them, which are those same bytes' bits, are taken in again next time.
        std::uint64_t word;
        std::memcpy(&word, next_, sizeof word);
        buffer_ |= word << count_;
        next_ += 7 - (count_ >> 3);
        count_ |= 56;
        return true;
      }
    }
    while (count_ < 56) {
      if (next_ != end_) {
        buffer_ |= std::uint64_t{*next_++} << count_;
      } else if (++zerosRead_ > 8) {
        return false;
      }
      count_ += 8;
    }
    return true;
  }

  // Whether at least 8 bytes are left, so that Refill takes in a whole word and no zeros.
  bool HasWord() const { return end_ - next_ >= 8; }
  // Whether a bit taken so far was one of the zeros after the end: what was decoded from
  // it is not in the stream.
  bool UsedZeros() const { return count_ < 8 * zerosRead_; }

  std::uint64_t Buffer() const { return buffer_; }
  unsigned Peek(unsigned bits) const { return static_cast<unsigned>(buffer_ & ((std::uint64_t{1} << bits) - 1)); }
  void Skip(unsigned bits) {
    buffer_ >>= bits;
    count_ -= bits;
  }
  unsigned Take(unsigned bits) {
    const unsigned value = Peek(bits);
    Skip(bits);
    return value;
  }

  // The offset of the first byte none of whose bits the decoder has used.
  std::size_t BytePosition() const { return static_cast<std::size_t>(next_ - begin_) + zerosRead_ - count_ / 8; }
  std::size_t Length() const { return static_cast<std::size_t>(end_ - begin_); }
  const std::uint8_t* At(std::size_t position) const { return begin_ + position; }
  // The reader's state, for a loop that keeps it in registers and hands it back.
  struct Words {
    const std::uint8_t* next;
    std::uint64_t buffer;
    unsigned count;
  };
  Words TakeWords() const { return {next_, buffer_, count_}; }
  void PutWords(const Words& words) {
    next_ = words.next;
    buffer_ = words.buffer;
    count_ = words.count;
  }
  const std::uint8_t* End() const { return end_; }

  void MoveTo(std::size_t position) {
    next_ = begin_ + position;
    buffer_ = 0;
    count_ = 0;
    zerosRead_ = 0;
  }

 private:
  const std::uint8_t* begin_;
  const std::uint8_t* next_;
  const std::uint8_t* end_;
  std::uint64_t buffer_ = 0;
  unsigned count_ = 0;
  std::size_t zerosRead_ = 0;
};

// ---- Writing the data ------------------------------------------------------------------

std::uint64_t Load64(const std::uint8_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}
void Store64(std::uint8_t* at, std::uint64_t word) { std::memcpy(at, &word, sizeof word); }

// Eight bytes as a little-endian number, whatever the processor's order.
std::uint64_t LoadLittle64(const std::uint8_t* at) {
  if constexpr (std::endian::native == std::endian::little) {
    return Load64(at);
  } else {
    std::uint64_t word = 0;
    for (unsigned i = 0; i < 8; ++i) word |= std::uint64_t{at[i]} << (8 * i);
    return word;
  }
}

// For a distance below 8, the smallest multiple of it that is at least 8: a pattern that
// repeats every distance bytes repeats every that many bytes too (a table, not a division).
constexpr std::array<std::uint8_t, 8> kRepeatPeriod = {0, 8, 8, 9, 8, 10, 12, 14};
// For a distance below 8, the largest multiple of it that is at most 8.
constexpr std::array<std::uint8_t, 8> kRepeatStep = {0, 8, 8, 6, 8, 5, 6, 7};

// Copies a match of length bytes (3 to 258) from distance bytes back, writing exactly
// those bytes and no other. Words where the source lies a word or more behind; the last
// word overlaps the one before it. A closer source repeats a short pattern: its first
// bytes one by one, until the pattern repeated fills a word, then words from a multiple of
// the distance back.
inline void CopyMatchExactly(std::uint8_t* out, std::size_t distance, std::size_t length) {
  const std::uint8_t* from = out - distance;
  if (distance < 8) {
    if (distance == 1) {
      std::memset(out, *from, length);
      return;
    }
    const std::size_t period = kRepeatPeriod[distance];
    const std::size_t head = length < period ? length : period;
    for (std::size_t i = 0; i < head; ++i) out[i] = from[i];
    if (head == length) return;
    out += head;
    length -= head;
    from = out - period;
  }
  if (length < 8) {
    if (length >= 4) {
      std::uint32_t first, last;
      std::memcpy(&first, from, 4);
      std::memcpy(&last, from + length - 4, 4);
      std::memcpy(out, &first, 4);
      std::memcpy(out + length - 4, &last, 4);
    } else {
      for (std::size_t i = 0; i < length; ++i) out[i] = from[i];
    }
    return;
  }
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) Store64(out + i, Load64(from + i));
  if (i != length) Store64(out + length - 8, Load64(from + length - 8));
}

// How far past a match's end CopyMatchQuickly may write.
constexpr std::size_t kCopyOverrun = 48;

// 16 bytes, read before any is written (a vector load and store where there are some).
inline void Copy16(std::uint8_t* to, const std::uint8_t* from) {
  std::uint8_t bytes[16];
  std::memcpy(bytes, from, 16);
  std::memcpy(to, bytes, 16);
}

// The same copy, without a test of the length up to 40 or 48 bytes: it may write up to
// kCopyOverrun bytes past the match, which later data or the decoder's restore rewrite.
inline void CopyMatchQuickly(std::uint8_t* out, std::size_t distance, std::size_t length) {
  const std::uint8_t* from = out - distance;
  std::uint8_t* const end = out + length;
  if (distance >= 16) {
    Copy16(out, from);
    Copy16(out + 16, from + 16);
    Copy16(out + 32, from + 32);
    for (out += 48, from += 48; out < end; out += 16, from += 16) Copy16(out, from);
    return;
  }
  if (distance >= 8) {
    // 16 bytes from distance bytes back, each adding distance bytes: each read is where
    // the write before it went, whole, which the processor forwards from its stores.
    Copy16(out, from);
    Copy16(out + distance, from + distance);
    for (out += 2 * distance, from += 2 * distance; out < end; out += distance, from += distance) Copy16(out, from);
    return;
  }
  if (distance == 1) {
    const std::uint64_t pattern = *from * std::uint64_t{0x0101010101010101};
    for (; out < end; out += 8) Store64(out, pattern);
    return;
  }
  // Words from distance bytes back, each adding distance bytes, until the pattern repeated
  // fills a step (the largest multiple of the distance within a word); then words from a
  // step back, each adding a step. Every word is read where the one before was written
  // whole, which the processor forwards from its stores.
  const std::size_t step = kRepeatStep[distance];
  std::size_t i = 0;
  for (; i < step; i += distance) Store64(out + i, Load64(from + i));
  for (; i < length; i += step) Store64(out + i, Load64(out + i - step));
}

// ---- The decoder ----------------------------------------------------------------------

// The longest a match makes.
constexpr std::size_t kLongestMatch = 258;
// The room the quick loop needs for one step: a match and what its copy writes past it.
constexpr std::size_t kQuickStepRoom = kLongestMatch + kCopyOverrun;
static_assert(kQuickStepRoom == kScratchSlack);
// The destination bytes the quick loop may write beyond its data, saved beforehand.
constexpr std::size_t kSavedBytes = 8192;

// Decodes a zlib stream's deflate data block by block into [out, outEnd), checking what
// zlib's inflate checks, and the Adler-32 after them. However it ends, the destination
// then holds the data made and, after them, the bytes it held before: a code is kept only
// once all its bits are in the stream and it passed every check, and only when it fits
// whole. The quick loop writes past the data within a stretch of the destination whose
// bytes were saved first, and those are put back at the end.
class Decoder {
 public:
  // A scratch room's bytes need not be kept: the quick loop then runs to its end unsaved.
  enum class Room { kKept, kScratch };

  Decoder(const std::uint8_t* begin, const std::uint8_t* end, std::uint8_t* out, std::uint32_t capacity, Room room)
      : in_(begin, end),
        outBegin_(out),
        out_(out),
        outEnd_(out + capacity),
        savedFrom_(out),
        savedTo_(room == Room::kScratch ? outEnd_ : out),
        scratch_(room == Room::kScratch) {}

  bool Run(std::uint32_t& size) {
    const bool whole = RunBlocks(size);
    if (const std::size_t after = SavedAfter(out_); after > 0 && !scratch_) {
      std::memcpy(out_, saved_.data() + (out_ - savedFrom_), after);
    }
    return whole;
  }

 private:
  bool RunBlocks(std::uint32_t& size) {
    std::uint32_t adler = 1;
    bool last = false;
    while (!last) {
      if (!in_.Refill()) return false;
      last = in_.Take(1) == 1;
      std::uint8_t* const blockStart = out_;
      if (!Block(in_.Take(2)) || in_.UsedZeros()) return false;
      adler = Adler32(adler, blockStart, static_cast<std::size_t>(out_ - blockStart));
    }
    // zlib reads the Adler-32 from the four bytes after the byte the stream ends in.
    const std::size_t end = in_.BytePosition();
    if (end > in_.Length() || in_.Length() - end < 4) return false;
    const std::uint8_t* check = in_.At(end);
    const std::uint32_t expected =
        (std::uint32_t{check[0]} << 24) | (std::uint32_t{check[1]} << 16) | (std::uint32_t{check[2]} << 8) | check[3];
    if (expected != adler) return false;
    size = static_cast<std::uint32_t>(out_ - outBegin_);
    return true;
  }

  // How many of the saved bytes lie at or after at.
  std::size_t SavedAfter(const std::uint8_t* at) const {
    return at < savedTo_ ? static_cast<std::size_t>(savedTo_ - at) : 0;
  }

  // Saves the destination's bytes from out on (up to kSavedBytes), those the quick loop
  // overwrote already taken from the earlier save. False when fewer than a quick step's
  // room are left.
  bool SaveFrom(std::uint8_t* out) {
    if (scratch_) return false;  // the whole room is the quick loop's from the start
    const std::size_t room = static_cast<std::size_t>(outEnd_ - out);
    if (room < kQuickStepRoom) return false;
    std::uint8_t* const to = out + (room < kSavedBytes ? room : kSavedBytes);
    const std::size_t kept = SavedAfter(out);
    if (kept > 0) std::memmove(saved_.data(), saved_.data() + (out - savedFrom_), kept);
    std::memcpy(saved_.data() + kept, out + kept, static_cast<std::size_t>(to - out) - kept);
    savedFrom_ = out;
    savedTo_ = to;
    return true;
  }

  bool Block(unsigned type) {
    switch (type) {
      case 0: return StoredBlock();
      case 1: return HuffmanBlock(FixedTables());
      case 2: return ReadDynamicTables() && HuffmanBlock(dynamic_);
      default: return false;
    }
  }

  bool StoredBlock() {
    const std::size_t start = in_.BytePosition();
    if (start > in_.Length() || in_.Length() - start < 4) return false;
    const std::uint8_t* header = in_.At(start);
    const unsigned length = header[0] | (unsigned{header[1]} << 8);
    const unsigned complement = header[2] | (unsigned{header[3]} << 8);
    if (length != (~complement & 0xFFFFu) || in_.Length() - start - 4 < length) return false;
    if (length > static_cast<std::size_t>(outEnd_ - out_)) return false;
    if (length != 0) std::memcpy(out_, header + 4, length);
    out_ += length;
    in_.MoveTo(start + 4 + length);
    return true;
  }

  struct Codes {
    const Entry* literals;
    const Entry* distances;
  };
  enum class Step { kEnd, kFailed, kCareful };

  bool HuffmanBlock(const HuffmanTables& tables) {
    const Codes codes{tables.literal.data(), tables.distance.data()};
    Step step = QuickSymbolsAsFastAsCan(codes);
    if (step == Step::kCareful) step = CarefulSymbols(codes);
    return step == Step::kEnd;
  }

  // While at least a word of input and a quick step's room of saved output are left: no
  // check of the room per code, every refill a word, and matches copied in whole words.
  // The reader's state and the output position live in locals, which the compiler keeps
  // in registers (the bytes written could otherwise alias them). At the top of the loop,
  // after the refill, the buffer holds all the bits of a length code, its extra bits and
  // its distance code and bits (15 + 5 + 15 + 13), or of four literals of the root table
  // (10 bits each at most) and the root bits of the code after them.
  Step QuickSymbolsAsFastAsCan(const Codes& codes) {
#ifdef ZUV_DECODER_BMI2
    static const bool bmi2 = [] {
      __builtin_cpu_init();
      return __builtin_cpu_supports("bmi2");
    }();
    if (bmi2) return QuickSymbolsBmi2(codes);
#endif
    return QuickSymbols(codes);
  }

#ifdef ZUV_DECODER_BMI2
  __attribute__((target("bmi2"))) Step QuickSymbolsBmi2(const Codes& codes) { return QuickSymbols(codes); }
#endif

  [[gnu::always_inline]] inline Step QuickSymbols(const Codes& codes) {
    BitReader::Words in = in_.TakeWords();
    const std::uint8_t* const inEnd = in_.End();
    std::uint8_t* out = out_;
    const Entry* const literals = codes.literals;
    const Entry* const distances = codes.distances;
    constexpr std::uint64_t literalMask = (std::uint64_t{1} << kLiteralRootBits) - 1;
    constexpr std::uint64_t distanceMask = (std::uint64_t{1} << kDistanceRootBits) - 1;
    const auto drop = [&in](unsigned bits) {
      in.buffer >>= bits;
      in.count -= bits;
    };
    const auto refill = [&in] {
      in.buffer |= LoadLittle64(in.next) << in.count;
      in.next += (63 - in.count) >> 3;
      in.count |= 56;
    };
    // Before each refill: a word of input, and room for a step, saving more if need be.
    std::uint8_t* savedTo = savedTo_;
    const auto canGoOn = [&] {
      if (inEnd - in.next < 8) return false;
      if (savedTo - out >= static_cast<std::ptrdiff_t>(kQuickStepRoom)) return true;
      if (!SaveFrom(out)) return false;
      savedTo = savedTo_;
      return true;
    };
    if (!canGoOn()) return Step::kCareful;
    refill();
    // At the top of the loop the buffer was refilled after the last match, or after the
    // literals, whose bits leave enough for the entry looked up before that refill.
    Entry entry = literals[in.buffer & literalMask];
    Step step = Step::kCareful;
    for (;;) {
      if (entry.IsLiteral()) {
        drop(entry.bits());
        *out++ = static_cast<std::uint8_t>(entry.value());
        entry = literals[in.buffer & literalMask];
        if (entry.IsLiteral()) {
          drop(entry.bits());
          *out++ = static_cast<std::uint8_t>(entry.value());
          entry = literals[in.buffer & literalMask];
          if (entry.IsLiteral()) {
            drop(entry.bits());
            *out++ = static_cast<std::uint8_t>(entry.value());
            entry = literals[in.buffer & literalMask];
            if (entry.IsLiteral()) {
              drop(entry.bits());
              *out++ = static_cast<std::uint8_t>(entry.value());
              entry = literals[in.buffer & literalMask];
            }
          }
        }
        if (!canGoOn()) break;
        refill();
        continue;
      }
      if (entry.kind() == Kind::kSubtable) {
        drop(kLiteralRootBits);
        entry = literals[entry.value() + (in.buffer & ((std::uint64_t{1} << entry.bits()) - 1))];
        if (entry.IsLiteral()) {
          drop(entry.bits());
          *out++ = static_cast<std::uint8_t>(entry.value());
          entry = literals[in.buffer & literalMask];
          if (!canGoOn()) break;
          refill();
          continue;
        }
      }
      if (entry.kind() != Kind::kLength) [[unlikely]] {
        drop(entry.bits());
        step = entry.kind() == Kind::kEnd ? Step::kEnd : Step::kFailed;
        break;
      }
      const std::size_t length = entry.ValueWithExtra(in.buffer);
      drop(entry.bits());
      Entry distance = distances[in.buffer & distanceMask];
      if (distance.kind() != Kind::kDistance) [[unlikely]] {
        if (distance.kind() != Kind::kSubtable) {
          step = Step::kFailed;
          break;
        }
        drop(kDistanceRootBits);
        distance = distances[distance.value() + (in.buffer & ((std::uint64_t{1} << distance.bits()) - 1))];
        if (distance.kind() != Kind::kDistance) {
          step = Step::kFailed;
          break;
        }
      }
      const std::size_t back = distance.ValueWithExtra(in.buffer);
      drop(distance.bits());
      // A distance reaching before the start of the data.
      if (back > static_cast<std::size_t>(out - outBegin_)) [[unlikely]] {
        step = Step::kFailed;
        break;
      }
      CopyMatchQuickly(out, back, length);
      out += length;
      if (!canGoOn()) break;
      refill();
      entry = literals[in.buffer & literalMask];
    }
    in_.PutWords(in);
    out_ = out;
    return step;
  }

  // Near the end of the input or of the room: each code's bits checked to be in the
  // stream, and each code's data to fit, before it is written exactly.
  Step CarefulSymbols(const Codes& codes) {
    BitReader in = in_;
    std::uint8_t* out = out_;
    const Step step = CarefulLoop(in, out, codes);
    in_ = in;
    out_ = out;
    return step;
  }

  Step CarefulLoop(BitReader& in, std::uint8_t*& out, const Codes& codes) const {
    for (;;) {
      if (!in.Refill()) return Step::kFailed;
      Entry entry = codes.literals[in.Peek(kLiteralRootBits)];
      if (entry.kind() == Kind::kSubtable) {
        in.Skip(kLiteralRootBits);
        entry = codes.literals[entry.value() + in.Peek(entry.bits())];
      }
      if (entry.IsLiteral()) {
        in.Skip(entry.bits());
        if (in.UsedZeros() || out == outEnd_) return Step::kFailed;
        *out++ = static_cast<std::uint8_t>(entry.value());
        continue;
      }
      if (entry.kind() != Kind::kLength) {
        in.Skip(entry.bits());
        return entry.kind() == Kind::kEnd && !in.UsedZeros() ? Step::kEnd : Step::kFailed;
      }
      const std::uint64_t lengthFrom = in.Buffer();
      in.Skip(entry.bits());
      const unsigned length = entry.ValueWithExtra(lengthFrom);
      Entry distance = codes.distances[in.Peek(kDistanceRootBits)];
      if (distance.kind() == Kind::kSubtable) {
        in.Skip(kDistanceRootBits);
        distance = codes.distances[distance.value() + in.Peek(distance.bits())];
      }
      if (distance.kind() != Kind::kDistance) return Step::kFailed;
      const std::uint64_t distanceFrom = in.Buffer();
      in.Skip(distance.bits());
      const std::size_t back = distance.ValueWithExtra(distanceFrom);
      if (back > static_cast<std::size_t>(out - outBegin_) || length > static_cast<std::size_t>(outEnd_ - out) ||
          in.UsedZeros()) {
        return Step::kFailed;
      }
      CopyMatchExactly(out, back, length);
      out += length;
    }
  }

  bool ReadDynamicTables() {
    if (!in_.Refill()) return false;
    const unsigned literals = 257 + in_.Take(5);
    const unsigned distances = 1 + in_.Take(5);
    const unsigned precodes = 4 + in_.Take(4);
    if (literals > kLiteralCodes || distances > kDistanceCodes) return false;

    std::array<std::uint8_t, kPrecodeOrder.size()> precodeLengths{};
    for (unsigned i = 0; i < precodes; ++i) {
      if (!in_.Refill()) return false;
      precodeLengths[kPrecodeOrder[i]] = static_cast<std::uint8_t>(in_.Take(3));
    }
    std::array<Entry, 1u << kPrecodeBits> precode;
    if (!BuildTable(precodeLengths, CodeKind::kPrecode, kPrecodeBits, precode, kPrecodeSymbol)) return false;

    std::array<std::uint8_t, kLiteralCodes + kDistanceCodes> lengths{};
    const unsigned total = literals + distances;
    unsigned have = 0;
    while (have < total) {
      if (!in_.Refill()) return false;
      const Entry entry = precode[in_.Peek(kPrecodeBits)];
      if (entry.kind() == Kind::kInvalid) return false;
      in_.Skip(entry.bits());
      if (entry.value() < 16) {
        lengths[have++] = static_cast<std::uint8_t>(entry.value());
        continue;
      }
      std::uint8_t repeated = 0;
      unsigned times = 0;
      if (entry.value() == 16) {
        if (have == 0) return false;
        repeated = lengths[have - 1];
        times = 3 + in_.Take(2);
      } else if (entry.value() == 17) {
        times = 3 + in_.Take(3);
      } else {
        times = 11 + in_.Take(7);
      }
      if (times > total - have) return false;
      std::fill_n(lengths.begin() + have, times, repeated);
      have += times;
    }
    if (lengths[kEndOfBlock] == 0) return false;
    const std::span<const std::uint8_t> all(lengths.data(), total);
    return dynamic_.Build(all.first(literals), all.subspan(literals));
  }

  BitReader in_;
  std::uint8_t* const outBegin_;
  std::uint8_t* out_;
  std::uint8_t* const outEnd_;
  // The destination's bytes of [savedFrom_, savedTo_) as they were before the decoder,
  // where the quick loop may write past the data.
  std::uint8_t* savedFrom_;
  std::uint8_t* savedTo_;
  const bool scratch_;
  std::array<std::uint8_t, kSavedBytes> saved_;
  HuffmanTables dynamic_;
};

// zlib's header checks: a multiple of 31, deflate, a window of at most 32 KiB, no preset
// dictionary (zlib answers Z_NEED_DICT for one).
bool HeaderIsAccepted(std::uint8_t method, std::uint8_t flags) {
  return ((unsigned{method} << 8) | flags) % 31 == 0 && (method & 0x0F) == 8 && (method >> 4) <= 7 &&
         (flags & 0x20) == 0;
}

}  // namespace

bool DecodeZlibStream(const std::uint8_t* source, std::size_t length, std::uint8_t* destination, std::uint32_t capacity,
                      std::uint32_t& size) {
  if (!source || !destination || length < 2 || !HeaderIsAccepted(source[0], source[1])) return false;
  Decoder decoder(source + 2, source + length, destination, capacity, Decoder::Room::kKept);
  return decoder.Run(size);
}

bool DecodeZlibStreamInScratch(const std::uint8_t* source, std::size_t length, std::uint8_t* room,
                               std::uint32_t roomSize, std::uint32_t& size) {
  if (!source || !room || length < 2 || !HeaderIsAccepted(source[0], source[1])) return false;
  Decoder decoder(source + 2, source + length, room, roomSize, Decoder::Room::kScratch);
  return decoder.Run(size);
}

}  // namespace zuv::engine
