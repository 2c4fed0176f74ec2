// The parts of the engine's deflate decoding that its one-shot decoder and its streaming
// decoder share: what the codes stand for, the decoding tables with zlib's rules for which
// code lengths make a code, the bit reader, the match copies and the quick loop. Internal
// to the engine.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#if defined(__x86_64__) && defined(__GNUC__)
// x86-64 with GCC or clang: the quick loop is built a second time for processors with
// BMI2 (masks and shifts by a register in one instruction each), chosen at run time.
#define ZUV_DECODER_BMI2 1
#endif

namespace zuv::engine::inflate_detail {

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
  // The whole entry as a number: its low 6 bits are bits(), which a shift by it modulo 64
  // (x86's own) drops, and subtracting it from a count whose low 6 bits alone are kept
  // takes bits() from them.
  std::uint32_t packed() const { return packed_; }
  unsigned value() const { return packed_ >> kValueShift; }
  // value plus the extra bits, read from the bits the entry was decoded from.
  unsigned ValueWithExtra(std::uint64_t decodedFrom) const {
    const unsigned codeBits = (packed_ >> kCodeBitsShift) & 0xF;
    return value() + static_cast<unsigned>((decodedFrom & ((std::uint64_t{1} << bits()) - 1)) >> codeBits);
  }
  // The same from 32 bits, for a loop whose buffer is a 32-bit register.
  unsigned ValueWithExtra(std::uint32_t decodedFrom) const {
    const unsigned codeBits = (packed_ >> kCodeBitsShift) & 0xF;
    return value() + ((decodedFrom & ((std::uint32_t{1} << bits()) - 1)) >> codeBits);
  }

 private:
  static constexpr unsigned kCodeBitsShift = 8;
  static constexpr unsigned kKindShift = 12;
  static constexpr unsigned kKindMask = 7u << kKindShift;
  static constexpr unsigned kValueShift = 16;
  std::uint32_t packed_;
};
static_assert(sizeof(Entry) == 4 && static_cast<unsigned>(Kind::kLiteral) == 0);

inline constexpr unsigned kMaxCodeBits = 15;
inline constexpr unsigned kPrecodeBits = 7;
inline constexpr unsigned kLiteralRootBits = 10;
inline constexpr unsigned kDistanceRootBits = 8;
inline constexpr unsigned kLiteralCodes = 286;  // zlib refuses a table of more
inline constexpr unsigned kDistanceCodes = 30;
inline constexpr unsigned kEndOfBlock = 256;
// A table with its subtables; a code that would need more room is left to zlib.
inline constexpr std::size_t kLiteralTableSize = (std::size_t{1} << kLiteralRootBits) + 2048;
inline constexpr std::size_t kDistanceTableSize = (std::size_t{1} << kDistanceRootBits) + 1024;

inline constexpr std::array<std::uint16_t, 29> kLengthBase = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block sends the precode's code lengths.
inline constexpr std::array<std::uint8_t, 19> kPrecodeOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

inline constexpr Entry kInvalidEntry(0, Kind::kInvalid);

// What each symbol of a code stands for (closures, so that table building inlines them).
// The fixed code's literal/length codes 286 and 287 and distance codes 30 and 31 exist
// but zlib refuses them when they appear.
inline constexpr auto kLiteralLengthSymbol = [](unsigned symbol) -> Entry {
  if (symbol < kEndOfBlock) return {symbol, Kind::kLiteral};
  if (symbol == kEndOfBlock) return {0, Kind::kEnd};
  const unsigned index = symbol - kEndOfBlock - 1;
  if (index < kLengthBase.size()) return {kLengthBase[index], Kind::kLength, kLengthExtra[index]};
  return kInvalidEntry;
};

inline constexpr auto kDistanceSymbol = [](unsigned symbol) -> Entry {
  if (symbol < kDistanceBase.size()) return {kDistanceBase[symbol], Kind::kDistance, kDistanceExtra[symbol]};
  return kInvalidEntry;
};

inline constexpr auto kPrecodeSymbol = [](unsigned symbol) -> Entry { return {symbol, Kind::kLiteral}; };

// ---- Decoding tables, with zlib's rules for which code lengths make a code -------------

enum class CodeKind { kPrecode, kLiteralLength, kDistance };

inline constexpr std::array<std::uint8_t, 256> kReversedBytes = [] {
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
inline unsigned Reversed(unsigned code, unsigned length) {
  const unsigned reversed16 = (unsigned{kReversedBytes[code & 0xFF]} << 8) | kReversedBytes[(code >> 8) & 0xFF];
  return reversed16 >> (16 - length);
}

// zlib's rules: an over-subscribed set of lengths is refused; an incomplete one is taken
// only for literal/length or distance codes made of a single one-bit code (the unused
// code then decodes as invalid), and no code at all only for distances (every distance
// code is then invalid). No precode code at all makes every length 0, which zlib then
// refuses for the missing end-of-block code, so it is refused here at once.
inline bool LengthsMakeACode(const std::array<unsigned, kMaxCodeBits + 1>& count, unsigned longest, CodeKind kind) {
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
inline std::array<unsigned, kMaxCodeBits + 1> CountLengths(std::span<const std::uint8_t> lengths) {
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
inline bool BuildTable(std::span<const std::uint8_t> lengths, CodeKind kind, unsigned maxRootBits,
                       std::span<Entry> table, SymbolEntry symbolEntry) {
  const std::array<unsigned, kMaxCodeBits + 1> count = CountLengths(lengths);
  unsigned longest = kMaxCodeBits;
  while (longest > 0 && count[longest] == 0) --longest;
  if (!LengthsMakeACode(count, longest, kind)) return false;
  // Always the whole root, however short the codes: the decoding loops then index with
  // constant masks, which leaves them registers for the rest.
  const unsigned rootBits = maxRootBits;
  const unsigned rootSize = 1u << rootBits;
  // Only a code of one 1-bit code, or of none, leaves root entries unreached.
  if (longest <= 1 && count[1] < 2) {
    std::fill_n(table.begin(), rootSize, kInvalidEntry);
    if (longest == 0) return true;
  }

  // The symbols in the order of their codes: by length, then by symbol.
  std::array<unsigned, kMaxCodeBits + 2> start{};
  for (unsigned length = 1; length <= kMaxCodeBits; ++length) start[length + 1] = start[length] + count[length];
  const unsigned codes = start[kMaxCodeBits + 1];
  std::array<unsigned, kMaxCodeBits + 2> next = start;
  std::array<std::uint16_t, 288> sorted;
  for (unsigned symbol = 0; symbol < lengths.size(); ++symbol) {
    if (lengths[symbol] != 0) sorted[next[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
  }

  // The root, one code length after another: once the first 2^length entries hold every
  // code up to that length, they repeat over the next 2^length, which a code one bit
  // longer then shares. One store a code and a copy a length, instead of a store for each
  // entry a code reaches, in loops whose ends the processor cannot foresee. An entry a
  // shorter code does not reach yet holds whatever it held; a longer code (or a subtable)
  // writes it before the root is complete.
  unsigned code = 0;
  unsigned i = 0;
  const unsigned rootLongest = longest < rootBits ? longest : rootBits;
  for (unsigned length = 1; length <= rootLongest; ++length) {
    if (length > 1) std::memcpy(&table[1u << (length - 1)], &table[0], sizeof(Entry) << (length - 1));
    for (const unsigned end = start[length + 1]; i < end; ++i, ++code) {
      const unsigned symbol = sorted[i];
      table[Reversed(code, length)] = symbolEntry(symbol).WithCode(length);
    }
    code <<= 1;
  }
  for (unsigned filled = 1u << rootLongest; filled < rootSize; filled *= 2) {
    std::memcpy(&table[filled], &table[0], sizeof(Entry) * filled);
  }
  if (i == codes) return true;

  // In that order the codes count up, so the codes sharing a root entry come one after
  // another: each such run gets its subtable when it starts, as deep as the code needs.
  // code is now the first code one bit longer than the root.
  unsigned previousLength = rootBits + 1;
  unsigned subtablePrefix = rootSize;
  std::size_t used = rootSize;
  for (; i < codes; ++i) {
    const unsigned symbol = sorted[i];
    const unsigned length = lengths[symbol];
    code <<= length - previousLength;
    previousLength = length;
    const unsigned reversed = Reversed(code, length);
    ++code;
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

inline const HuffmanTables& FixedTables() {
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

inline std::uint64_t Load64(const std::uint8_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}
inline void Store64(std::uint8_t* at, std::uint64_t word) { std::memcpy(at, &word, sizeof word); }

// Eight bytes as a little-endian number, whatever the processor's order.
inline std::uint64_t LoadLittle64(const std::uint8_t* at) {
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
inline constexpr std::array<std::uint8_t, 8> kRepeatPeriod = {0, 8, 8, 9, 8, 10, 12, 14};
// For a distance below 8, the largest multiple of it that is at most 8.
inline constexpr std::array<std::uint8_t, 8> kRepeatStep = {0, 8, 8, 6, 8, 5, 6, 7};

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
inline constexpr std::size_t kCopyOverrun = 48;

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

// ---- The quick loop --------------------------------------------------------------------

// The longest a match makes.
inline constexpr std::size_t kLongestMatch = 258;
// The room the quick loop needs for one step: a match and what its copy writes past it.
inline constexpr std::size_t kQuickStepRoom = kLongestMatch + kCopyOverrun;

#ifdef ZUV_DECODER_BMI2
inline bool ProcessorHasBmi2() {
  static const bool bmi2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi2");
  }();
  return bmi2;
}
#endif

struct Codes {
  const Entry* literals;
  const Entry* distances;
};
enum class Step { kEnd, kFailed, kCareful };

// Decodes codes while at least a word of input and a quick step's room of output are left:
// no check of the room per code, every refill a word, and matches copied in whole words.
// reader is the reader's state, copied into locals, which the compiler keeps in registers
// (the bytes written could otherwise alias them); the bytes from reader.next to inEnd are
// the stream's. outBegin is the first byte a distance may reach back to. hasRoom(out)
// answers whether a quick step's room is left at out (a comparison: a call in the loop
// would cost it registers). At the top of the loop, after the refill, the buffer holds all
// the bits of a length code, its extra bits and its distance code and bits
// (15 + 5 + 15 + 13), or of four literals of the root table (10 bits each at most) and the
// root bits of the code after them. Answers kEnd after an end of
// block, kFailed at a code zlib refuses (nothing of it written), kCareful where the input
// or the room ran short; out is then after the data written.
template <typename HasRoom>
[[gnu::always_inline]] inline Step QuickSymbols(BitReader::Words& reader, const std::uint8_t* const inEnd,
                                                std::uint8_t*& outRef, const std::uint8_t* const outBegin,
                                                const Codes& codes, HasRoom& hasRoom) {
  // Copies whose addresses are never taken, so that no byte written can alias them.
  BitReader::Words in = reader;
  std::uint8_t* out = outRef;
  const Entry* const literals = codes.literals;
  const Entry* const distances = codes.distances;
  constexpr std::uint64_t literalMask = (std::uint64_t{1} << kLiteralRootBits) - 1;
  constexpr std::uint64_t distanceMask = (std::uint64_t{1} << kDistanceRootBits) - 1;
  // Only the low 6 bits of in.count are kept (the bits buffered, 0 to 63): a code's entry
  // is taken from it whole, and its bits shifted out by the entry itself.
  const auto drop = [&in](unsigned bits) {
    in.buffer >>= bits;
    in.count -= bits;
  };
  const auto dropCode = [&in](Entry entry) {
    in.buffer >>= entry.packed() & 63;
    in.count -= entry.packed();
  };
  const auto refill = [&in] {
    in.buffer |= LoadLittle64(in.next) << (in.count & 63);
    in.next += (~in.count & 63) >> 3;
    in.count |= 56;
  };
  // Before each refill: a word of input, and room for a step.
  const auto canGoOn = [&] { return inEnd - in.next >= 8 && hasRoom(out); };
  if (!canGoOn()) return Step::kCareful;
  refill();
  // At the top of the loop the buffer was refilled after the last match, or after the
  // literals, whose bits leave enough for the entry looked up before that refill.
  Entry entry = literals[in.buffer & literalMask];
  Step step = Step::kCareful;
  for (;;) {
    if (entry.IsLiteral()) {
      dropCode(entry);
      *out++ = static_cast<std::uint8_t>(entry.value());
      entry = literals[in.buffer & literalMask];
      if (entry.IsLiteral()) {
        dropCode(entry);
        *out++ = static_cast<std::uint8_t>(entry.value());
        entry = literals[in.buffer & literalMask];
        if (entry.IsLiteral()) {
          dropCode(entry);
          *out++ = static_cast<std::uint8_t>(entry.value());
          entry = literals[in.buffer & literalMask];
          if (entry.IsLiteral()) {
            dropCode(entry);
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
        dropCode(entry);
        *out++ = static_cast<std::uint8_t>(entry.value());
        entry = literals[in.buffer & literalMask];
        if (!canGoOn()) break;
        refill();
        continue;
      }
    }
    if (entry.kind() != Kind::kLength) [[unlikely]] {
      dropCode(entry);
      step = entry.kind() == Kind::kEnd ? Step::kEnd : Step::kFailed;
      break;
    }
    const std::size_t length = entry.ValueWithExtra(in.buffer);
    dropCode(entry);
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
    dropCode(distance);
    // A distance reaching before the start of the data.
    if (back > static_cast<std::size_t>(out - outBegin)) [[unlikely]] {
      step = Step::kFailed;
      break;
    }
    // The next code's entry is looked up before the copy, so that the load runs alongside
    // it: a refill leaves 64 bits of the stream in the buffer, and a match takes 48 at most.
    entry = literals[in.buffer & literalMask];
    CopyMatchQuickly(out, back, length);
    out += length;
    if (!canGoOn()) break;
    refill();
  }
  in.count &= 63;
  reader = in;
  outRef = out;
  return step;
}

}  // namespace zuv::engine::inflate_detail
