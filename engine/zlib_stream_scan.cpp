#include "zlib_stream_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

namespace zuv::engine {
namespace {

// ---- What the codes of a deflate block stand for -------------------------------------

enum class Kind : std::uint8_t { kLiteral, kLength, kEnd, kSubtable, kInvalid, kDistance };

// One entry of a decoding table (four bytes): what the next code in the stream stands for
// and how many bits it takes, its extra bits included. A subtable entry sends the bits
// after the root bits to value + those bits, with bits index bits.
struct Entry {
  std::uint16_t value;  // a length's or distance's base; a precode symbol; a subtable's start
  std::uint8_t bits;    // the code's bits (beyond the root bits in a subtable) and extra bits
  std::uint8_t info;    // the kind, and above it the code's bits without the extra bits

  constexpr Entry(unsigned entryValue, Kind entryKind, unsigned extraBits = 0)
      : value(static_cast<std::uint16_t>(entryValue)),
        bits(static_cast<std::uint8_t>(extraBits)),
        info(static_cast<std::uint8_t>(entryKind)) {}
  // Left undefined: a walk's tables are filled before they are read.
  Entry() = default;

  Kind kind() const { return static_cast<Kind>(info & 0x0F); }
  unsigned codeBits() const { return info >> 4; }
  // The entry once its code, codeBits long, is known.
  Entry WithCode(unsigned codeLength) const {
    Entry coded = *this;
    coded.bits = static_cast<std::uint8_t>(bits + codeLength);
    coded.info = static_cast<std::uint8_t>(info | (codeLength << 4));
    return coded;
  }
  // value plus the extra bits, read from the bits the entry was decoded from.
  unsigned ValueWithExtra(std::uint64_t decodedFrom) const {
    const unsigned extraBits = bits - codeBits();
    return value + static_cast<unsigned>((decodedFrom >> codeBits()) & ((std::uint64_t{1} << extraBits) - 1));
  }
};
static_assert(sizeof(Entry) == 4);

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

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                                         33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block sends the precode's code lengths.
constexpr std::array<std::uint8_t, 19> kPrecodeOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr Entry kInvalidEntry(0, Kind::kInvalid);

// The fixed code's literal/length codes 286 and 287 and distance codes 30 and 31 exist
// but zlib refuses them when they appear.
Entry LiteralLengthSymbol(unsigned symbol) {
  if (symbol < kEndOfBlock) return {0, Kind::kLiteral};
  if (symbol == kEndOfBlock) return {0, Kind::kEnd};
  const unsigned index = symbol - kEndOfBlock - 1;
  if (index < kLengthBase.size()) return {kLengthBase[index], Kind::kLength, kLengthExtra[index]};
  return kInvalidEntry;
}

Entry DistanceSymbol(unsigned symbol) {
  if (symbol < kDistanceBase.size()) return {kDistanceBase[symbol], Kind::kDistance, kDistanceExtra[symbol]};
  return kInvalidEntry;
}

Entry PrecodeSymbol(unsigned symbol) { return {symbol, Kind::kLiteral}; }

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
bool LengthsMakeACode(const std::array<unsigned, kMaxCodeBits + 1>& count, CodeKind kind) {
  unsigned longest = kMaxCodeBits;
  while (longest > 0 && count[longest] == 0) --longest;
  if (longest == 0) return kind == CodeKind::kDistance;
  int left = 1;
  for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
    left = 2 * left - static_cast<int>(count[length]);
    if (left < 0) return false;
  }
  return left == 0 || (kind != CodeKind::kPrecode && longest == 1);
}

// Builds the table of the canonical code with these code lengths: rootBits bits index the
// root table, longer codes go on into subtables placed after it. Entries no code reaches
// are invalid. False when zlib refuses the lengths or the table would not fit.
template <typename SymbolEntry>
bool BuildTable(std::span<const std::uint8_t> lengths, CodeKind kind, unsigned rootBits, std::span<Entry> table,
                SymbolEntry symbolEntry) {
  std::array<unsigned, kMaxCodeBits + 1> count{};
  for (const std::uint8_t length : lengths) ++count[length];
  count[0] = 0;
  if (!LengthsMakeACode(count, kind)) return false;

  std::array<unsigned, kMaxCodeBits + 2> nextCode{};
  for (unsigned length = 1; length <= kMaxCodeBits; ++length) nextCode[length + 1] = (nextCode[length] + count[length]) << 1;
  const unsigned rootSize = 1u << rootBits;
  const unsigned rootMask = rootSize - 1;
  std::fill_n(table.begin(), rootSize, kInvalidEntry);

  // Each root entry that longer codes start with gets a subtable as deep as its longest code.
  std::array<std::uint8_t, 1u << kLiteralRootBits> deepest{};
  std::array<unsigned, kMaxCodeBits + 2> code = nextCode;
  for (const std::uint8_t length : lengths) {
    if (length == 0) continue;
    const unsigned reversed = Reversed(code[length]++, length);
    if (length > rootBits) deepest[reversed & rootMask] = std::max(deepest[reversed & rootMask], length);
  }
  std::size_t used = rootSize;
  for (unsigned prefix = 0; prefix < rootSize; ++prefix) {
    if (deepest[prefix] == 0) continue;
    const unsigned indexBits = deepest[prefix] - rootBits;
    const std::size_t size = std::size_t{1} << indexBits;
    if (used + size > table.size()) return false;
    std::ranges::fill(table.subspan(used, size), kInvalidEntry);
    table[prefix] = Entry(static_cast<unsigned>(used), Kind::kSubtable, indexBits);
    used += size;
  }

  code = nextCode;
  for (unsigned symbol = 0; symbol < lengths.size(); ++symbol) {
    const unsigned length = lengths[symbol];
    if (length == 0) continue;
    const unsigned reversed = Reversed(code[length]++, length);
    if (length <= rootBits) {
      const Entry entry = symbolEntry(symbol).WithCode(length);
      for (unsigned i = reversed; i < rootSize; i += 1u << length) table[i] = entry;
    } else {
      const Entry subtable = table[reversed & rootMask];
      const Entry entry = symbolEntry(symbol).WithCode(length - rootBits);
      for (unsigned i = reversed >> rootBits; i < (1u << subtable.bits); i += 1u << (length - rootBits)) {
        table[subtable.value + i] = entry;
      }
    }
  }
  return true;
}

struct HuffmanTables {
  std::array<Entry, kLiteralTableSize> literal;
  std::array<Entry, kDistanceTableSize> distance;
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
    BuildTable(literal, CodeKind::kLiteralLength, kLiteralRootBits, fixed.literal, LiteralLengthSymbol);
    BuildTable(distance, CodeKind::kDistance, kDistanceRootBits, fixed.distance, DistanceSymbol);
    return fixed;
  }();
  return tables;
}

// ---- Reading the stream's bits ----------------------------------------------------------

// Deflate's bits, least significant first. Past the end the stream reads as zero bytes,
// which are counted, so that a walk that used them is refused where it ends.
class BitReader {
 public:
  BitReader(const std::uint8_t* begin, const std::uint8_t* end) : begin_(begin), next_(begin), end_(end) {}

  // At least 56 bits are buffered afterwards. False once the walk has read well past the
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

  // The offset of the first byte none of whose bits the walk has used.
  std::size_t BytePosition() const {
    return static_cast<std::size_t>(next_ - begin_) + zerosRead_ - count_ / 8;
  }
  std::size_t Length() const { return static_cast<std::size_t>(end_ - begin_); }
  const std::uint8_t* At(std::size_t position) const { return begin_ + position; }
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

// ---- The walk -------------------------------------------------------------------------

// Follows the deflate data after the zlib header block by block, counting the bytes the
// blocks make and checking what zlib's inflate checks, except the Adler-32.
class DeflateWalk {
 public:
  DeflateWalk(const std::uint8_t* begin, const std::uint8_t* end, std::uint32_t limit) : in_(begin, end), limit_(limit) {}

  std::optional<std::uint32_t> Run() {
    bool last = false;
    while (!last) {
      if (!in_.Refill()) return std::nullopt;
      last = in_.Take(1) == 1;
      if (!Block(in_.Take(2)) || produced_ > limit_) return std::nullopt;
    }
    // zlib reads the Adler-32 from the four bytes after the byte the stream ends in.
    const std::size_t end = in_.BytePosition();
    if (end > in_.Length() || in_.Length() - end < 4) return std::nullopt;
    return static_cast<std::uint32_t>(produced_);
  }

 private:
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
    produced_ += length;
    in_.MoveTo(start + 4 + length);
    return true;
  }

  bool HuffmanBlock(const HuffmanTables& tables) {
    return DecodeBlock(in_, produced_, tables.literal.data(), tables.distance.data(), limit_);
  }

  // A code's entry, and the bits it was decoded from (for its extra bits).
  struct Decoded {
    Entry entry;
    std::uint64_t from;
  };

  [[gnu::always_inline]] static inline Decoded Decode(BitReader& in, const Entry* table, unsigned rootBits) {
    return Finish(in, table[in.Peek(rootBits)], table, rootBits);
  }

  // Takes the entry looked up from the root bits, going on into its subtable if it has one.
  [[gnu::always_inline]] static inline Decoded Finish(BitReader& in, Entry entry, const Entry* table, unsigned rootBits) {
    if (entry.kind() == Kind::kSubtable) [[unlikely]] {
      in.Skip(rootBits);
      entry = table[entry.value + in.Peek(entry.bits)];
    }
    const std::uint64_t from = in.Buffer();
    in.Skip(entry.bits);
    return {entry, from};
  }

  // The loop works on copies of the reader and the count, which the compiler can keep in
  // registers (the bytes read could otherwise alias them).
  static bool DecodeBlock(BitReader& reader, std::uint64_t& count, const Entry* literals, const Entry* distances,
                          std::uint64_t limit) {
    BitReader in = reader;
    std::uint64_t produced = count;
    const bool ended = DecodeSymbols(in, produced, literals, distances, limit);
    reader = in;
    count = produced;
    return ended;
  }

  [[gnu::always_inline]] static inline bool DecodeSymbols(BitReader& in, std::uint64_t& produced, const Entry* literals,
                                                          const Entry* distances, std::uint64_t limit) {
    // The next code's entry is looked up before the refill that precedes its use: the
    // refill adds bits only above those already buffered, so the two overlap. One refill
    // is enough for a length code, its extra bits, a distance code and its extra bits
    // (15 + 5 + 15 + 13 bits); after a literal (15 bits at most) enough bits remain to
    // look up the next code.
    if (!in.Refill()) return false;
    Entry next = literals[in.Peek(kLiteralRootBits)];
    for (;;) {
      if (!in.Refill()) [[unlikely]] return false;
      const Decoded symbol = Finish(in, next, literals, kLiteralRootBits);
      if (symbol.entry.kind() == Kind::kLiteral) {
        ++produced;
        next = literals[in.Peek(kLiteralRootBits)];
        continue;
      }
      if (symbol.entry.kind() != Kind::kLength) [[unlikely]] return symbol.entry.kind() == Kind::kEnd;
      const Decoded distance = Decode(in, distances, kDistanceRootBits);
      if (distance.entry.kind() != Kind::kDistance) [[unlikely]] return false;
      // A distance reaching before the start of the data.
      if (distance.entry.ValueWithExtra(distance.from) > produced) [[unlikely]] return false;
      produced += symbol.entry.ValueWithExtra(symbol.from);
      if (produced > limit) [[unlikely]] return false;
      if (!in.Refill()) [[unlikely]] return false;
      next = literals[in.Peek(kLiteralRootBits)];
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
    if (!BuildTable(precodeLengths, CodeKind::kPrecode, kPrecodeBits, precode, PrecodeSymbol)) return false;

    std::array<std::uint8_t, kLiteralCodes + kDistanceCodes> lengths{};
    const unsigned total = literals + distances;
    unsigned have = 0;
    while (have < total) {
      if (!in_.Refill()) return false;
      const Entry entry = precode[in_.Peek(kPrecodeBits)];
      if (entry.kind() == Kind::kInvalid) return false;
      in_.Skip(entry.bits);
      if (entry.value < 16) {
        lengths[have++] = static_cast<std::uint8_t>(entry.value);
        continue;
      }
      std::uint8_t repeated = 0;
      unsigned times = 0;
      if (entry.value == 16) {
        if (have == 0) return false;
        repeated = lengths[have - 1];
        times = 3 + in_.Take(2);
      } else if (entry.value == 17) {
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
    return BuildTable(all.first(literals), CodeKind::kLiteralLength, kLiteralRootBits, dynamic_.literal,
                      LiteralLengthSymbol) &&
           BuildTable(all.subspan(literals), CodeKind::kDistance, kDistanceRootBits, dynamic_.distance, DistanceSymbol);
  }

  BitReader in_;
  const std::uint64_t limit_;
  std::uint64_t produced_ = 0;
  HuffmanTables dynamic_;
};

// zlib's header checks: a multiple of 31, deflate, a window of at most 32 KiB, no preset
// dictionary (zlib answers Z_NEED_DICT for one).
bool HeaderIsAccepted(std::uint8_t method, std::uint8_t flags) {
  return ((unsigned{method} << 8) | flags) % 31 == 0 && (method & 0x0F) == 8 && (method >> 4) <= 7 &&
         (flags & 0x20) == 0;
}

}  // namespace

std::optional<std::uint32_t> ScanZlibStream(const std::uint8_t* source, std::size_t length, std::uint32_t limit) {
  if (!source || length < 2 || !HeaderIsAccepted(source[0], source[1])) return std::nullopt;
  DeflateWalk walk(source + 2, source + length, limit);
  return walk.Run();
}

}  // namespace zuv::engine
