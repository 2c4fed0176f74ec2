#include "engine/deflate_decoder.h"

#include <array>
#include <cstring>

#include "engine/adler32.h"
#include "engine/deflate_internal.h"
#include "engine/deflate_quick32.h"

namespace zuv::engine {
namespace {

using namespace inflate_detail;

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
  [[gnu::noinline]] bool SaveFrom(std::uint8_t* out) {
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

  bool HuffmanBlock(const HuffmanTables& tables) {
    const Codes codes{tables.literal.data(), tables.distance.data()};
    Step step = QuickSymbolsAsFastAsCan(codes);
    if (step == Step::kCareful) step = CarefulSymbols(codes);
    return step == Step::kEnd;
  }

  // While at least a word of input and a quick step's room of saved output are left.
  Step QuickSymbolsAsFastAsCan(const Codes& codes) {
#ifdef ZUV_DECODER_BMI2
    if (ProcessorHasBmi2()) return QuickSymbolsBmi2(codes);
#endif
    return QuickSymbols(codes);
  }

#ifdef ZUV_DECODER_BMI2
  __attribute__((target("bmi2"))) Step QuickSymbolsBmi2(const Codes& codes) { return QuickSymbols(codes); }
#endif

  // The quick loop over the reader and the destination; it may write past the data within
  // the saved stretch. Where that stretch runs short the loop stops, more is saved, and it
  // goes on: saving inside the loop would make it a loop with a call, whose values the
  // compiler then keeps on the stack.
  [[gnu::always_inline]] inline Step QuickSymbols(const Codes& codes) {
    BitReader::Words in = in_.TakeWords();
    for (;;) {
      const std::uint8_t* const savedTo = savedTo_;
      const auto hasRoom = [savedTo](std::uint8_t* out) {
        return savedTo - out >= static_cast<std::ptrdiff_t>(kQuickStepRoom);
      };
      const Step step = QuickSymbolsOfRegisterWidth(in, in_.At(0), in_.End(), out_, outBegin_, codes, hasRoom);
      // Only a loop stopped by the saved room's end goes on, once more is saved; one that
      // stopped for want of input would stop again at once.
      if (step != Step::kCareful || hasRoom(out_) || !SaveFrom(out_)) {
        in_.PutWords(in);
        return step;
      }
    }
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

  bool ReadDynamicTables() { return ReadDynamicHeader(in_, dynamic_); }

  // Reads a dynamic block's header into tables; reader is moved past it only when the
  // tables are built. The reader is read through a local copy: the compiler cannot tell
  // the byte stores of the code lengths from a reader's fields elsewhere, and would keep
  // those in memory, a store and a load in the chain of every code length read.
  static bool ReadDynamicHeader(BitReader& reader, HuffmanTables& tables) {
    BitReader in = reader;
    if (!in.Refill()) return false;
    const unsigned literals = 257 + in.Take(5);
    const unsigned distances = 1 + in.Take(5);
    const unsigned precodes = 4 + in.Take(4);
    if (literals > kLiteralCodes || distances > kDistanceCodes) return false;

    std::array<std::uint8_t, kPrecodeOrder.size()> precodeLengths{};
    for (unsigned i = 0; i < precodes; ++i) {
      if (!in.Refill()) return false;
      precodeLengths[kPrecodeOrder[i]] = static_cast<std::uint8_t>(in.Take(3));
    }
    std::array<Entry, 1u << kPrecodeBits> precode;
    if (!BuildTable(precodeLengths, CodeKind::kPrecode, kPrecodeBits, precode, kPrecodeSymbol)) return false;

    std::array<std::uint8_t, kLiteralCodes + kDistanceCodes> lengths{};
    const unsigned total = literals + distances;
    unsigned have = 0;
    // A refill leaves 56 bits or more, and a code length takes 14 at most (a precode code
    // and 7 extra bits): four of them between refills, which are in their chain.
    constexpr unsigned kLengthsPerRefill = 56 / (kPrecodeBits + 7);
    while (have < total) {
      if (!in.Refill()) return false;
      for (unsigned read = 0; read < kLengthsPerRefill && have < total; ++read) {
        const Entry entry = precode[in.Peek(kPrecodeBits)];
        if (entry.kind() == Kind::kInvalid) return false;
        in.Skip(entry.bits());
        if (entry.value() < 16) {
          lengths[have++] = static_cast<std::uint8_t>(entry.value());
          continue;
        }
        std::uint8_t repeated = 0;
        unsigned times = 0;
        if (entry.value() == 16) {
          if (have == 0) return false;
          repeated = lengths[have - 1];
          times = 3 + in.Take(2);
        } else if (entry.value() == 17) {
          times = 3 + in.Take(3);
        } else {
          times = 11 + in.Take(7);
        }
        if (times > total - have) return false;
        std::fill_n(lengths.begin() + have, times, repeated);
        have += times;
      }
    }
    if (lengths[kEndOfBlock] == 0) return false;
    const std::span<const std::uint8_t> all(lengths.data(), total);
    if (!tables.Build(all.first(literals), all.subspan(literals))) return false;
    reader = in;
    return true;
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
