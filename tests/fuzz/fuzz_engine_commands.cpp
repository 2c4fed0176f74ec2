// The engine's command table on any sequence of commands: names fuzzed byte by byte, and
// arguments that, wherever a command takes an address, point to buffers of this fuzzer of
// exactly the size the command may use (SourceLength bytes to read; the capacity to
// write; 256 bytes of text). Each command must answer within its documented set, and leave
// the engine as a model of its own says: the codec registers, the job flags, the level.
// The codec's results are checked against zlib: a compressed stream inflates back to its
// source, and "stringuncompress" leaves zlib's status, DestLength and destination bytes.
//
// No file job is started (its start commands write files): a name that is one of them is
// skipped. So every job query answers 0.
//
// Input: records of a selector byte, a flags byte and a 32-bit value (little-endian),
// then, for the codec commands, the source bytes. A selector below 0xC0 picks a known name,
// 0xC0..0xFE is followed by a length byte and that many name bytes (up to the first 0 they
// are the name), 0xFF is a null name. Flags: bit 0, the integer argument carries garbage
// in its upper 32 bits; bit 1, the codec's source is the previous command's output; bits 2
// and 3, a null source or destination.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/codec.h"
#include "engine/command_table.h"
#include "engine/compression_level.h"
#include "engine/job_state.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

enum class Kind {
  SetSource,
  SetDest,
  DestLengthQuery,
  Compress,
  CompressIntoBuffer,
  Uncompress,
  JobStart,
  JobQuery,
  Pause,
  Resume,
  Cancel,
  GetFinished,
  SetFinished,
  Level,
  Threads,
  HeaderName,
  HeaderTime,
  Text,
};

struct Known {
  const char* name;
  Kind kind;
};

// The engine's commands as zuv/engine.h lists them.
constexpr Known kKnown[] = {
    {"stringcompresslen", Kind::SetSource},
    {"sourcelen", Kind::SetSource},
    {"destlen", Kind::SetDest},
    {"stringcompresslen2", Kind::DestLengthQuery},
    {"stringcompress", Kind::Compress},
    {"stringcompressbuf", Kind::CompressIntoBuffer},
    {"stringuncompress", Kind::Uncompress},
    {"compress", Kind::JobStart},
    {"netcompress", Kind::JobStart},
    {"uncompress", Kind::JobStart},
    {"netuncompress", Kind::JobStart},
    {"status", Kind::JobQuery},
    {"getintret", Kind::JobQuery},
    {"getporcentagem", Kind::JobQuery},
    {"readerror", Kind::JobQuery},
    {"trailinggarbage", Kind::JobQuery},
    {"jobcancelled", Kind::JobQuery},
    {"jobthreads", Kind::Threads},
    {"jobheadername", Kind::HeaderName},
    {"jobheadertime", Kind::HeaderTime},
    {"pause", Kind::Pause},
    {"resume", Kind::Resume},
    {"cancel", Kind::Cancel},
    {"getfinished", Kind::GetFinished},
    {"setfinished", Kind::SetFinished},
    {"compressionlevel", Kind::Level},
    {"cpuspeed", Kind::Text},
    {"getcpuname", Kind::Text},
    {"getbrandstring", Kind::Text},
};

// Source lengths and capacities stay within these, so the fuzzer's buffers stay small.
constexpr std::uint32_t kLargestSource = 1u << 14;
constexpr std::uint32_t kLargestCapacity = 1u << 16;
constexpr std::size_t kTextBuffer = 256;
constexpr std::size_t kMostCommands = 64;

class Input {
 public:
  explicit Input(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool Empty() const { return bytes_.empty(); }
  std::uint8_t Byte() {
    const std::span<const std::uint8_t> taken = Take(1);
    return taken.empty() ? 0 : taken[0];
  }
  std::uint32_t Word() {
    std::uint32_t word = 0;
    for (int shift = 0; shift < 32; shift += 8) word |= std::uint32_t{Byte()} << shift;
    return word;
  }
  std::span<const std::uint8_t> Take(std::size_t count) {
    const std::span<const std::uint8_t> taken = bytes_.first(std::min(count, bytes_.size()));
    bytes_ = bytes_.subspan(taken.size());
    return taken;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// A heap block of exactly size bytes (none is still a distinct address), so that any access
// outside it is an AddressSanitizer report.
class ExactBuffer {
 public:
  explicit ExactBuffer(std::span<const std::uint8_t> content, std::size_t size)
      : bytes_(new std::uint8_t[size]()), size_(size) {
    std::copy_n(content.begin(), std::min(content.size(), size), bytes_.get());
  }
  std::uint8_t* Data() { return bytes_.get(); }
  std::span<const std::uint8_t> View() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_;
};

// What the engine should hold after each command.
struct Model {
  std::uint32_t sourceLength = 0;
  std::uint32_t destLength = 0;
  std::int32_t paused = 0;
  std::int32_t cancelled = 0;
  std::int32_t finished = 0;
  std::int32_t level = 6;
  bool operator==(const Model&) const = default;
};

Model EngineState() {
  const zuv::engine::JobState& job = zuv::engine::Job();
  return {zuv::engine::SourceLength(), zuv::engine::DestLength(), job.Paused.load(),
          job.Cancelled.load(),        job.Finished.load(),       zuv::engine::CompressionLevel()};
}

void ResetEngine() {
  zuv::engine::JobState& job = zuv::engine::Job();
  job.Paused.store(0);
  job.Cancelled.store(0);
  job.Finished.store(0);
  zuv::engine::SetCompressionLevelCommand(6);
  zuv::engine::SetSourceLength(0);
  zuv::engine::SetDestLength(0);
}

[[noreturn]] void Fail(const std::string& name, const char* what, std::int32_t result) {
  std::fprintf(stderr, "command \"%s\": %s (result %d)\n", name.c_str(), what, result);
  std::abort();
}

std::int32_t Run(const std::optional<std::string>& name, std::intptr_t a1, std::intptr_t a2) {
  if (!name) return zuv::engine::Dispatch(nullptr, a1, a2, 0);
  const auto exact = std::make_unique<char[]>(name->size() + 1);
  std::memcpy(exact.get(), name->c_str(), name->size() + 1);
  return zuv::engine::Dispatch(exact.get(), a1, a2, 0);
}

std::intptr_t Address(const void* p) { return reinterpret_cast<std::intptr_t>(p); }

// What zlib's inflate makes of the stream in capacity bytes, with the engine's statuses.
struct Inflated {
  int status;
  std::uint32_t consumed;
  std::uint32_t produced;
  Bytes destination;  // capacity bytes
};

Inflated ZlibInflate(std::span<const std::uint8_t> stream, std::uint32_t capacity) {
  Inflated inflated{Z_OK, 0, 0, Bytes(capacity + 1)};  // never a null address, even for no room
  z_stream z{};
  if (inflateInit(&z) != Z_OK) std::abort();
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = inflated.destination.data();
  z.avail_out = capacity;
  const int status = inflate(&z, Z_FINISH);
  inflated.consumed = static_cast<std::uint32_t>(z.total_in);
  inflated.produced = static_cast<std::uint32_t>(z.total_out);
  inflateEnd(&z);
  inflated.status = status == Z_STREAM_END ? Z_OK : status == Z_OK ? Z_BUF_ERROR : status;
  inflated.destination.resize(capacity);
  return inflated;
}

class Session {
 public:
  void RunOne(Input& input) {
    const std::optional<std::string> name = NextName(input);
    const std::uint8_t flags = input.Byte();
    const std::uint32_t value = input.Word();
    const std::uint32_t garbage = (flags & 1) != 0 ? 0xDEAD0000u | flags : 0;
    const auto integer = static_cast<std::intptr_t>(std::uint64_t{garbage} << 32 | value);

    const Known* known = nullptr;
    for (const Known& k : kKnown) {
      if (name && *name == k.name) known = &k;
    }
    if (known && known->kind == Kind::JobStart) return;
    const std::string shown = name.value_or("(null)");
    if (!known) {
      // Not a command: answers 0, and nothing is read (these addresses lead nowhere) or changed.
      const std::int32_t result = Run(name, integer, ~integer);
      if (result != 0) Fail(shown, "an unknown name did not answer 0", result);
    } else {
      RunKnown(known->kind, *name, flags, value, integer, input);
    }
    if (EngineState() != model_) Fail(shown, "the engine's state differs from the model", 0);
  }

 private:
  static std::optional<std::string> NextName(Input& input) {
    const std::uint8_t selector = input.Byte();
    if (selector < 0xC0) return kKnown[selector % std::size(kKnown)].name;
    if (selector == 0xFF) return std::nullopt;
    const std::span<const std::uint8_t> bytes = input.Take(input.Byte() % 33);
    const std::string raw(bytes.begin(), bytes.end());
    return raw.substr(0, raw.find('\0'));  // the name ends at its terminator
  }

  void RunKnown(Kind kind, const std::string& name, std::uint8_t flags, std::uint32_t value, std::intptr_t integer,
                Input& input) {
    const auto expect = [&](std::int32_t result, std::int32_t wanted) {
      if (result != wanted) Fail(name, ("an answer other than " + std::to_string(wanted)).c_str(), result);
    };
    switch (kind) {
      case Kind::SetSource:
        model_.sourceLength = value % (kLargestSource + 1);
        return expect(Run(name, WithGarbage(integer, model_.sourceLength), 0), 0);
      case Kind::SetDest:
        model_.destLength = value % (kLargestCapacity + 1);
        return expect(Run(name, WithGarbage(integer, model_.destLength), 0), 0);
      case Kind::DestLengthQuery: return expect(Run(name, integer, 0), static_cast<std::int32_t>(model_.destLength));
      case Kind::Compress: return RunCompress(name, flags, input, model_.sourceLength + 20);
      case Kind::CompressIntoBuffer: return RunCompress(name, flags, input, model_.destLength);
      case Kind::Uncompress: return RunUncompress(name, flags, input);
      case Kind::JobStart: return;
      case Kind::JobQuery: return expect(Run(name, integer, 0), 0);
      case Kind::Pause: model_.paused = 1; return expect(Run(name, integer, 0), 0);
      case Kind::Resume: model_.paused = 0; return expect(Run(name, integer, 0), 0);
      case Kind::Cancel:
        model_.paused = 1;
        model_.cancelled = 1;
        return expect(Run(name, integer, 0), 0);
      case Kind::GetFinished: return expect(Run(name, integer, 0), model_.finished);
      case Kind::SetFinished:
        model_.finished = static_cast<std::int32_t>(value);
        return expect(Run(name, integer, 0), 0);
      case Kind::Level: {
        const bool taken = value <= 9;
        if (taken) model_.level = static_cast<std::int32_t>(value);
        return expect(Run(name, integer, 0), taken ? 0 : 1);
      }
      case Kind::Threads:
        // Any count from 1 is taken (more than the engine runs count as its most).
        return expect(Run(name, integer, 0), static_cast<std::int32_t>(value) >= 1 ? 0 : 1);
      case Kind::HeaderName: {
        // A name of up to 300 bytes from the input, terminated at the end of its buffer
        // (or earlier, at a zero among them), or a null address with flag bit 2.
        if ((flags & 4) != 0) return expect(Run(name, 0, integer), 0);
        const std::span<const std::uint8_t> bytes = input.Take(value % 301);
        ExactBuffer text(bytes, bytes.size() + 1);
        const std::size_t length = strnlen(reinterpret_cast<const char*>(text.Data()), bytes.size() + 1);
        return expect(Run(name, Address(text.Data()), integer), length < kTextBuffer ? 0 : 1);
      }
      case Kind::HeaderTime: return expect(Run(name, integer, 0), 0);
      case Kind::Text: {
        ExactBuffer text({}, kTextBuffer);
        std::fill_n(text.Data(), kTextBuffer, std::uint8_t{0xAA});
        expect(Run(name, Address(text.Data()), integer), 0);
        const std::span<const std::uint8_t> written = text.View();
        const auto end = std::find(written.begin(), written.end(), std::uint8_t{0});
        if (end == written.end() || end == written.begin()) Fail(name, "no text, or no terminator", 0);
        return;
      }
    }
  }

  // A length argument: its 32 bits are the value; the slot's upper bits may carry garbage.
  static std::intptr_t WithGarbage(std::intptr_t integer, std::uint32_t value) {
    return static_cast<std::intptr_t>((static_cast<std::uint64_t>(integer) & ~std::uint64_t{0xFFFFFFFF}) | value);
  }

  Bytes SourceBytes(std::uint8_t flags, Input& input) const {
    const std::span<const std::uint8_t> from =
        (flags & 2) != 0 ? std::span<const std::uint8_t>(lastOutput_) : input.Take(model_.sourceLength);
    Bytes bytes(from.begin(),
                from.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(from.size(), model_.sourceLength)));
    bytes.resize(model_.sourceLength);
    return bytes;
  }

  void RunCompress(const std::string& name, std::uint8_t flags, Input& input, std::uint32_t capacity) {
    const Bytes bytes = SourceBytes(flags, input);
    ExactBuffer source(bytes, bytes.size());
    ExactBuffer destination({}, capacity);
    const bool nullSource = (flags & 4) != 0;
    const bool nullDestination = (flags & 8) != 0;
    const std::int32_t status =
        Run(name, nullSource ? 0 : Address(source.Data()), nullDestination ? 0 : Address(destination.Data()));
    model_.destLength = capacity;
    if (nullDestination || (nullSource && !bytes.empty())) {
      if (status != Z_STREAM_ERROR) Fail(name, "a null address did not answer -2", status);
      return;
    }
    if (status == Z_BUF_ERROR) return;
    if (status != Z_OK) Fail(name, "not 0 or -5", status);
    // The stream is exactly DestLength bytes long and inflates back to the source.
    const std::uint32_t produced = zuv::engine::DestLength();
    if (produced > capacity) Fail(name, "DestLength beyond the capacity", status);
    const std::span<const std::uint8_t> stream = destination.View().first(produced);
    const Inflated back = ZlibInflate(stream, model_.sourceLength);
    if (back.status != Z_OK || back.destination != bytes) Fail(name, "the stream does not restore the source", status);
    if (back.consumed != produced) Fail(name, "DestLength is not the stream's length", status);
    model_.destLength = produced;
    lastOutput_.assign(stream.begin(), stream.end());
  }

  void RunUncompress(const std::string& name, std::uint8_t flags, Input& input) {
    const Bytes bytes = SourceBytes(flags, input);
    const std::uint32_t capacity = model_.destLength;
    ExactBuffer source(bytes, bytes.size());
    ExactBuffer destination({}, capacity);
    const bool nullAddress = (flags & 12) != 0;
    const std::int32_t status =
        Run(name, (flags & 4) != 0 ? 0 : Address(source.Data()), (flags & 8) != 0 ? 0 : Address(destination.Data()));
    if (nullAddress) {
      if (status != Z_STREAM_ERROR) Fail(name, "a null address did not answer -2", status);
      return;
    }
    const Inflated zlib = ZlibInflate(bytes, capacity);
    if (status != zlib.status) Fail(name, "zlib's inflate gives another status", status);
    if (!std::equal(zlib.destination.begin(), zlib.destination.end(), destination.View().begin())) {
      Fail(name, "the destination differs from zlib's", status);
    }
    if (status == Z_OK) {
      model_.destLength = zlib.produced;
      lastOutput_.assign(zlib.destination.begin(), zlib.destination.begin() + zlib.produced);
    }
  }

  Model model_;
  Bytes lastOutput_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ResetEngine();
  Input input(std::span<const std::uint8_t>(data, size));
  Session session;
  for (std::size_t i = 0; i < kMostCommands && !input.Empty(); ++i) session.RunOne(input);
  return 0;
}
