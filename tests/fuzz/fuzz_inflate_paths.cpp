// Differential: for any stream and any capacity, the engine's inflate as "stringuncompress"
// runs it (its own decoder, then zlib where the decoder does not finish) and zlib's inflate
// alone leave the same status, the same DestLength and the same destination bytes, those
// after the capacity included.
//
// Input: a mode byte, a capacity byte, then the stream. A mode with its top bit set makes
// the capacity (mode & 0x7F) * 256 + the capacity byte; otherwise the capacity is the size
// zlib decodes from the stream plus the capacity byte taken as a signed offset, so that
// exact and nearly exact capacities (where the paths part) come up often.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/inflate.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint8_t kFill = 0xA5;
constexpr std::size_t kMargin = 32;
constexpr std::uint32_t kLargestNaturalSize = 1u << 20;

// How many bytes zlib's inflate makes of the stream before it stops, within 1 MiB.
std::uint32_t NaturalSize(const std::uint8_t* stream, std::uint32_t length) {
  static Bytes scratch(kLargestNaturalSize);
  std::uint32_t capacity = kLargestNaturalSize;
  z_stream z{};
  z.next_in = const_cast<Bytef*>(stream);
  z.avail_in = length;
  if (inflateInit(&z) != Z_OK) return 0;
  z.next_out = scratch.data();
  z.avail_out = capacity;
  inflate(&z, Z_FINISH);
  capacity = static_cast<std::uint32_t>(z.total_out);
  inflateEnd(&z);
  return capacity;
}

struct Outcome {
  int status;
  std::uint32_t destLength;
  Bytes destination;
};

Outcome Run(int (*inflateFunction)(std::uint8_t*, std::uint32_t&, const std::uint8_t*, std::uint32_t),
            const std::uint8_t* stream, std::uint32_t length, std::uint32_t capacity) {
  Outcome outcome{0, capacity, Bytes(capacity + kMargin, kFill)};
  outcome.status = inflateFunction(outcome.destination.data(), outcome.destLength, stream, length);
  return outcome;
}

[[noreturn]] void Disagree(const char* path, const char* what, const Outcome& engine, const Outcome& zlib) {
  std::fprintf(stderr, "%s and zlib disagree on %s: status %d DestLength %u, zlib status %d DestLength %u\n", path,
               what, engine.status, engine.destLength, zlib.status, zlib.destLength);
  std::abort();
}

void ExpectAgreement(const char* path, const Outcome& engine, const Outcome& zlib) {
  if (engine.status != zlib.status) Disagree(path, "the status", engine, zlib);
  if (engine.destLength != zlib.destLength) Disagree(path, "DestLength", engine, zlib);
  if (engine.destination != zlib.destination) Disagree(path, "the destination bytes", engine, zlib);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t* stream = data + 2;
  const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(size - 2, 0xFFFFFFFFu));
  std::uint32_t capacity = 0;
  if ((data[0] & 0x80) != 0) {
    capacity = static_cast<std::uint32_t>((data[0] & 0x7F) << 8 | data[1]);
  } else {
    const auto offset = static_cast<std::int8_t>(data[1]);
    capacity =
        static_cast<std::uint32_t>(std::max<std::int64_t>(0, std::int64_t{NaturalSize(stream, length)} + offset));
  }

  const Outcome zlib = Run(zuv::engine::InflateWithZlib, stream, length, capacity);
  ExpectAgreement("Inflate", Run(zuv::engine::Inflate, stream, length, capacity), zlib);
  return 0;
}
