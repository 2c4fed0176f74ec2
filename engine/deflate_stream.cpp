#include "engine/deflate_stream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "engine/deflate_internal.h"
#include "engine/deflate_quick32.h"

namespace zuv::engine {
namespace {

using namespace inflate_detail;

// The history a distance may reach back into, and the room decoded after it before the
// window slides back; the room holds more than the job's largest step of output.
constexpr std::size_t kWindow = 32768;
constexpr std::size_t kDecodeRoom = 256 * 1024;
constexpr std::size_t kBufferSize = kWindow + kDecodeRoom;

// Raw deflate decoded into a buffer of its own (the last 32 KiB of history, then the data
// not yet handed out) and handed out as the caller gives room. The bits taken from the
// input wait in an accumulator of up to 64 bits, whose bits above count_ are zero, so
// that a code can be looked up before all its bits are there and tried again with more.
// The quick loop runs while a word of input and a step's room are left; otherwise each
// code is decoded only once all its bits have come, and only when it fits, so decoding
// stops between codes wherever a piece of input or the room ends. It stops at a code zlib
// refuses once it has the bits zlib needs to refuse it, having written all before it.
class StreamDecoder final : public MemberDecoder {
 public:
  StreamDecoder() : buffer_(new (std::nothrow) std::uint8_t[kBufferSize]) { Reset(); }

  bool Ready() const { return buffer_ != nullptr; }

  DecodeStep Decode(const unsigned char* input, std::size_t inputSize, unsigned char* output,
                    std::size_t outputSize) override {
    callBegin_ = next_ = input;
    end_ = input + inputSize;
    std::size_t produced = 0;
    bool inputDry = false;
    for (;;) {
      produced += HandOut(output + produced, outputSize - produced);
      if (handed_ != out_ || mode_ == Mode::kEnd || mode_ == Mode::kDamaged || inputDry) break;
      if (roomShort_) Slide();
      const Stop stop = Run();
      roomShort_ = stop == Stop::kRoom;
      inputDry = stop == Stop::kInput;
    }
    DecodeStep step{DecodeStep::Status::Going, static_cast<std::size_t>(next_ - input), produced};
    if (handed_ == out_ && mode_ == Mode::kEnd) step.status = DecodeStep::Status::End;
    if (handed_ == out_ && mode_ == Mode::kDamaged) step.status = DecodeStep::Status::Damaged;
    return step;
  }

  void Reset() override {
    mode_ = Mode::kBlockHeader;
    last_ = false;
    bits_ = 0;
    count_ = 0;
    out_ = handed_ = buffer_.get();
    roomShort_ = false;
  }

 private:
  enum class Mode {
    kBlockHeader,
    kStoredHeader,
    kStored,
    kCounts,
    kPrecode,
    kEmptyPrecode,
    kCodeLengths,
    kData,
    kEnd,
    kDamaged,
  };
  // Why a run of decoding stopped: the input piece ended, the room did, or the mode is
  // kEnd or kDamaged.
  enum class Stop { kInput, kRoom, kMode };

  std::uint8_t* BufferEnd() const { return buffer_.get() + kBufferSize; }

  std::size_t HandOut(unsigned char* output, std::size_t room) {
    const std::size_t count = std::min(static_cast<std::size_t>(out_ - handed_), room);
    if (count > 0) std::memcpy(output, handed_, count);
    handed_ += count;
    return count;
  }

  // Keeps the last 32 KiB of history at the buffer's start; all was handed out.
  void Slide() {
    if (static_cast<std::size_t>(out_ - buffer_.get()) <= kWindow) return;
    std::memmove(buffer_.get(), out_ - kWindow, kWindow);
    out_ = handed_ = buffer_.get() + kWindow;
  }

  // ---- Bits ----

  bool PullByte() {
    if (next_ == end_) return false;
    bits_ |= std::uint64_t{*next_++} << count_;
    count_ += 8;
    return true;
  }
  // Whether count bits (at most 56) are in the accumulator, taking bytes as they are needed.
  bool Pull(unsigned count) {
    while (count_ < count) {
      if (!PullByte()) return false;
    }
    return true;
  }
  unsigned Peek(unsigned count) const { return static_cast<unsigned>(bits_ & ((std::uint64_t{1} << count) - 1)); }
  void Drop(unsigned count) {
    bits_ >>= count;
    count_ -= count;
  }
  Stop Damage() {
    mode_ = Mode::kDamaged;
    return Stop::kMode;
  }
  Stop BlockEnded() {
    mode_ = last_ ? Mode::kEnd : Mode::kBlockHeader;
    return Stop::kMode;
  }

  // ---- Blocks ----

  // Decodes until the input or the room runs short, or the data end or are damaged.
  Stop Run() {
    for (;;) {
      Stop stop = Stop::kMode;
      switch (mode_) {
        case Mode::kBlockHeader: stop = BlockHeader(); break;
        case Mode::kStoredHeader: stop = StoredHeader(); break;
        case Mode::kStored: stop = Stored(); break;
        case Mode::kCounts: stop = Counts(); break;
        case Mode::kPrecode: stop = PrecodeLengths(); break;
        case Mode::kEmptyPrecode: stop = EmptyPrecode(); break;
        case Mode::kCodeLengths: stop = CodeLengths(); break;
        case Mode::kData: stop = Data(); break;
        case Mode::kEnd:
        case Mode::kDamaged: return Stop::kMode;
      }
      if (stop != Stop::kMode) return stop;
    }
  }

  Stop BlockHeader() {
    if (!Pull(3)) return Stop::kInput;
    last_ = (bits_ & 1) != 0;
    const unsigned type = Peek(3) >> 1;
    Drop(3);
    switch (type) {
      case 0:
        Drop(count_ & 7);  // a stored block starts at a byte
        mode_ = Mode::kStoredHeader;
        break;
      case 1:
        tables_ = &FixedTables();
        mode_ = Mode::kData;
        break;
      case 2: mode_ = Mode::kCounts; break;
      default: return Damage();
    }
    return Stop::kMode;
  }

  Stop StoredHeader() {
    if (!Pull(32)) return Stop::kInput;
    const unsigned length = Peek(16);
    Drop(16);
    const unsigned complement = Peek(16);
    Drop(16);
    if (length != (~complement & 0xFFFFu)) return Damage();
    left_ = length;
    mode_ = Mode::kStored;
    return Stop::kMode;
  }

  Stop Stored() {
    while (left_ > 0 && count_ >= 8) {  // bytes already in the accumulator come first
      if (out_ == BufferEnd()) return Stop::kRoom;
      *out_++ = static_cast<std::uint8_t>(Peek(8));
      Drop(8);
      --left_;
    }
    while (left_ > 0) {
      const std::size_t room = static_cast<std::size_t>(BufferEnd() - out_);
      if (room == 0) return Stop::kRoom;
      const std::size_t count = std::min({left_, room, static_cast<std::size_t>(end_ - next_)});
      if (count == 0) return Stop::kInput;
      std::memcpy(out_, next_, count);
      out_ += count;
      next_ += count;
      left_ -= count;
    }
    return BlockEnded();
  }

  Stop Counts() {
    if (!Pull(14)) return Stop::kInput;
    literals_ = 257 + Peek(5);
    distances_ = 1 + (Peek(10) >> 5);
    precodes_ = 4 + (Peek(14) >> 10);
    Drop(14);
    if (literals_ > kLiteralCodes || distances_ > kDistanceCodes) return Damage();
    precodeLengths_.fill(0);
    have_ = 0;
    mode_ = Mode::kPrecode;
    return Stop::kMode;
  }

  Stop PrecodeLengths() {
    for (; have_ < precodes_; ++have_) {
      if (!Pull(3)) return Stop::kInput;
      precodeLengths_[kPrecodeOrder[have_]] = static_cast<std::uint8_t>(Peek(3));
      Drop(3);
    }
    have_ = 0;
    if (std::all_of(precodeLengths_.begin(), precodeLengths_.end(), [](std::uint8_t length) { return length == 0; })) {
      // zlib takes a precode of no codes, reads every code length as a 0 of one bit, and
      // then refuses the lengths for their missing end-of-block code.
      left_ = literals_ + distances_;
      mode_ = Mode::kEmptyPrecode;
      return Stop::kMode;
    }
    if (!BuildTable(precodeLengths_, CodeKind::kPrecode, kPrecodeBits, precode_, kPrecodeSymbol)) return Damage();
    mode_ = Mode::kCodeLengths;
    return Stop::kMode;
  }

  Stop EmptyPrecode() {
    while (left_ > 0) {
      if (!Pull(1)) return Stop::kInput;
      const unsigned count = static_cast<unsigned>(std::min<std::size_t>(count_, left_));
      Drop(count);
      left_ -= count;
    }
    return Damage();
  }

  Stop CodeLengths() {
    const unsigned total = literals_ + distances_;
    while (have_ < total) {
      Entry entry = precode_[Peek(kPrecodeBits)];
      while (count_ < entry.bits()) {
        if (!PullByte()) return Stop::kInput;
        entry = precode_[Peek(kPrecodeBits)];
      }
      const unsigned symbol = entry.value();
      const unsigned extra = symbol < 16 ? 0 : symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
      if (!Pull(entry.bits() + extra)) return Stop::kInput;
      Drop(entry.bits());
      if (symbol < 16) {
        lengths_[have_++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      const unsigned times = Peek(extra) + (symbol == 18 ? 11 : 3);
      Drop(extra);
      if (symbol == 16 && have_ == 0) return Damage();
      const std::uint8_t repeated = symbol == 16 ? lengths_[have_ - 1] : 0;
      if (times > total - have_) return Damage();
      std::fill_n(lengths_.begin() + have_, times, repeated);
      have_ += times;
    }
    if (lengths_[kEndOfBlock] == 0) return Damage();
    const std::span<const std::uint8_t> all(lengths_.data(), total);
    if (!dynamic_.Build(all.first(literals_), all.subspan(literals_))) return Damage();
    tables_ = &dynamic_;
    mode_ = Mode::kData;
    return Stop::kMode;
  }

  // ---- Codes ----

  Stop Data() {
    const Codes codes{tables_->literal.data(), tables_->distance.data()};
    for (;;) {
      switch (QuickAsFastAsCan(codes)) {
        case Step::kEnd: return BlockEnded();
        case Step::kFailed: return Damage();
        case Step::kCareful: break;
      }
      const Stop stop = CarefulSymbol(codes);
      if (stop != Stop::kMode || mode_ != Mode::kData) return stop;
    }
  }

  Step QuickAsFastAsCan(const Codes& codes) {
#ifdef ZUV_DECODER_BMI2
    if (ProcessorHasBmi2()) return QuickBmi2(codes);
#endif
    return Quick(codes);
  }

#ifdef ZUV_DECODER_BMI2
  __attribute__((target("bmi2"))) Step QuickBmi2(const Codes& codes) { return Quick(codes); }
#endif

  // The quick loop over this piece of input, the accumulator's bits first; afterwards the
  // whole bytes it took in and did not use go back to the input.
  [[gnu::always_inline]] inline Step Quick(const Codes& codes) {
    BitReader::Words in{next_, bits_, count_};
    std::uint8_t* const limit = BufferEnd();
    const auto hasRoom = [limit](std::uint8_t* out) {
      return limit - out >= static_cast<std::ptrdiff_t>(kQuickStepRoom);
    };
    const Step step = QuickSymbolsOfRegisterWidth(in, callBegin_, end_, out_, buffer_.get(), codes, hasRoom);
    const std::size_t unused = std::min<std::size_t>(in.count >> 3, static_cast<std::size_t>(in.next - callBegin_));
    next_ = in.next - unused;
    count_ = in.count - static_cast<unsigned>(8 * unused);
    bits_ = in.buffer & ((std::uint64_t{1} << count_) - 1);  // count_ is below 64
    return step;
  }

  // One code, once all its bits (with a length's distance) are in the accumulator: zlib
  // needs the same bits to decode it or to refuse it. kMode once a code was decoded.
  Stop CarefulSymbol(const Codes& codes) {
    constexpr unsigned literalMask = (1u << kLiteralRootBits) - 1;
    constexpr unsigned distanceMask = (1u << kDistanceRootBits) - 1;
    for (;;) {
      Entry entry = codes.literals[bits_ & literalMask];
      unsigned entryShift = 0;
      if (entry.kind() == Kind::kSubtable) {
        entryShift = kLiteralRootBits;
        entry = codes.literals[entry.value() + ((bits_ >> kLiteralRootBits) & ((1u << entry.bits()) - 1))];
      }
      // A code that only an incomplete code's table left unreached takes one bit in zlib.
      const unsigned codeBits = std::max(entryShift + entry.bits(), 1u);
      unsigned need = codeBits;
      Entry distance = entry;
      unsigned distanceShift = 0;
      if (entry.kind() == Kind::kLength) {
        const std::uint64_t rest = bits_ >> codeBits;
        distance = codes.distances[rest & distanceMask];
        if (distance.kind() == Kind::kSubtable) {
          distanceShift = kDistanceRootBits;
          distance = codes.distances[distance.value() + ((rest >> kDistanceRootBits) & ((1u << distance.bits()) - 1))];
        }
        need += std::max(distanceShift + distance.bits(), 1u);
      }
      if (count_ < need) {
        if (!PullByte()) return Stop::kInput;
        continue;
      }
      switch (entry.kind()) {
        case Kind::kLiteral:
          if (out_ == BufferEnd()) return Stop::kRoom;
          *out_++ = static_cast<std::uint8_t>(entry.value());
          Drop(codeBits);
          return Stop::kMode;
        case Kind::kEnd: Drop(codeBits); return BlockEnded();
        case Kind::kLength: break;
        default: return Damage();
      }
      if (distance.kind() != Kind::kDistance) return Damage();
      const std::size_t length = entry.ValueWithExtra(bits_ >> entryShift);
      const std::size_t back = distance.ValueWithExtra(bits_ >> (codeBits + distanceShift));
      if (back > static_cast<std::size_t>(out_ - buffer_.get())) return Damage();
      if (length > static_cast<std::size_t>(BufferEnd() - out_)) return Stop::kRoom;
      CopyMatchExactly(out_, back, length);
      out_ += length;
      Drop(need);
      return Stop::kMode;
    }
  }

  std::unique_ptr<std::uint8_t[]> buffer_;
  std::uint8_t* out_ = nullptr;     // where the next decoded byte goes
  std::uint8_t* handed_ = nullptr;  // the first decoded byte not handed out yet
  bool roomShort_ = false;          // the last run stopped for room: slide once all is out

  // This call's input.
  const std::uint8_t* callBegin_ = nullptr;
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::uint64_t bits_ = 0;
  unsigned count_ = 0;

  Mode mode_ = Mode::kBlockHeader;
  bool last_ = false;
  const HuffmanTables* tables_ = nullptr;
  // A stored block's bytes left, or the code lengths an empty precode still reads.
  std::size_t left_ = 0;
  unsigned literals_ = 0, distances_ = 0, precodes_ = 0, have_ = 0;
  std::array<std::uint8_t, kPrecodeOrder.size()> precodeLengths_{};
  std::array<Entry, 1u << kPrecodeBits> precode_{};
  std::array<std::uint8_t, kLiteralCodes + kDistanceCodes> lengths_{};
  HuffmanTables dynamic_;
};

}  // namespace

std::unique_ptr<MemberDecoder> MakeStreamMemberDecoder() {
  auto decoder = std::unique_ptr<StreamDecoder>(new (std::nothrow) StreamDecoder);
  if (!decoder || !decoder->Ready()) return nullptr;
  return decoder;
}

}  // namespace zuv::engine
