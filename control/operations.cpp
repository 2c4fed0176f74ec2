#include "control/operations.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <string>

#include "format/checksum.h"
#include "format/container.h"
#include "format/result_codes.h"
#include "zuv/control_error.h"

namespace zuv::control {
namespace {

using format::ContainerFields;
using format::kCrcDataError;
using format::kDamagedCompressedString;
using format::kInvalidCompressedString;
using format::kNoError;

constexpr std::uint8_t kBlank = 0x20;

// zlib's greatest expansion: deflate turns one bit pair into 258 bytes at best, so a
// payload of p bytes can never inflate to more than 1032 × p bytes.
constexpr std::uint64_t kLargestInflationRatio = 1032;

std::int32_t LargestInflatedSize(std::size_t payloadSize) {
  const std::uint64_t largest = payloadSize * kLargestInflationRatio + kLargestInflationRatio;
  return static_cast<std::int32_t>(std::min<std::uint64_t>(largest, std::numeric_limits<std::int32_t>::max()));
}

// The most a zlib stream of n bytes can take (zlib's compressBound): stored blocks of
// incompressible data cost 5 bytes each 16 KiB, plus the stream's header and trailer. For
// any n a container can declare it stays below 2^32, the engine's largest capacity.
std::uint32_t LargestStreamSize(std::uint32_t n) { return n + (n >> 12) + (n >> 14) + (n >> 25) + 13; }

// n as a container's length, or error 6 for input longer than a container can declare.
std::uint32_t DeclarableLength(std::size_t n) {
  if (n > format::kLargestDeclaredLength) {
    throw ControlError(kErrorOverflow,
                       "Overflow: the input has " + std::to_string(n) + " bytes; a container holds at most 2147483647");
  }
  return static_cast<std::uint32_t>(n);
}

// The first capacity tried for a stream: enough for the declared length of almost every
// real container (text rarely shrinks more than 16 times, and up to 64 MiB any length its
// payload can reach is taken whole, so repeated lines or zeros inflate once, not in steps
// that each start again), without taking the declared length on trust: a small payload
// that declares a huge length gets a buffer of at most 64 MiB or 16 × its size.
constexpr std::size_t kFirstCapacityFactor = 16;
constexpr std::size_t kSmallestFirstCapacity = std::size_t{64} << 20;
constexpr std::size_t kCapacityGrowth = 4;
constexpr std::int32_t kZlibBufferError = -5;  // output full, or the stream cut short

// A buffer's bytes as the engine takes them: a vector's, or a string's chars as bytes.
std::span<std::uint8_t> BytesOf(std::vector<std::uint8_t>& buffer) { return buffer; }
std::span<std::uint8_t> BytesOf(std::string& buffer) {
  return {reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size()};
}

// Storage of an earlier call is reused for a buffer of capacity bytes when it holds at
// least that many and no more than twice as many: its pages are mapped and warm, where a
// new buffer of that size may come from pages the system maps afresh for each call.
constexpr std::size_t kLargestReuseFactor = 2;

template <typename Buffer>
bool IsReusableFor(const Buffer& storage, std::size_t capacity) {
  return storage.capacity() >= capacity && storage.capacity() / kLargestReuseFactor <= capacity;
}

// The stream inflated into a buffer (a byte vector or a string) of capacity bytes, grown
// while the stream fills it, up to largest: what it restored (the buffer cut to its size),
// or nothing when it is no complete stream of at most largest bytes. The first buffer is
// storage's, where it can be reused.
template <typename Buffer>
std::optional<Buffer> InflateGrowing(host::EngineProxy& engine, std::span<const std::uint8_t> payload,
                                     std::size_t largest, Buffer&& storage) {
  std::size_t capacity = std::min(largest, std::max(kSmallestFirstCapacity, kFirstCapacityFactor * payload.size()));
  Buffer buffer = std::move(storage);
  if (!IsReusableFor(buffer, capacity)) buffer = Buffer();  // freed before the new one comes
  for (;;) {
    if (capacity == largest) {
      // The last try: a failing stream gives up its buffer, so no byte the stream leaves
      // unwritten is ever read, and room is all it needs (reused storage keeps its bytes
      // unwritten; the resize below keeps only what the stream wrote).
      buffer.resize(capacity);
    } else {
      // A failing stream leaves written what it wrote, from the start: a last byte still
      // holding its blank (checked once more with another byte, for data that ends in a
      // blank) means the stream ran out before the buffer did.
      buffer.assign(capacity, static_cast<typename Buffer::value_type>(kBlank));
    }
    const host::CodecOutcome inflated = engine.Inflate(payload, BytesOf(buffer));
    if (inflated.status == 0) {
      buffer.resize(inflated.size);
      return buffer;
    }
    if (inflated.status != kZlibBufferError || capacity == largest) return std::nullopt;
    std::uint8_t& last = BytesOf(buffer).back();
    if (last == kBlank) {
      last = static_cast<std::uint8_t>(~kBlank);
      engine.Inflate(payload, BytesOf(buffer));
      if (last == static_cast<std::uint8_t>(~kBlank)) return std::nullopt;  // cut short
    }
    capacity = std::min(largest, capacity * kCapacityGrowth);
    buffer = Buffer();  // the old buffer goes before the larger one comes
  }
}

template <typename Buffer>
std::int32_t InflateAndVerify(host::EngineProxy& engine, const ContainerFields& fields, Buffer& output) {
  // A declared length no payload of this size can reach is never allocated: the stream is
  // inflated into at most the largest size it could have, and if it inflates at all it
  // falls short of the declared length, whose unfilled blanks cannot match the checksum.
  const auto declared = static_cast<std::size_t>(fields.declaredLength);
  const auto largest = static_cast<std::size_t>(LargestInflatedSize(fields.payload.size()));
  const bool unreachable = declared > largest;
  std::optional<Buffer> restored =
      InflateGrowing(engine, fields.payload, std::min(declared, largest), std::move(output));
  if (!restored) return kDamagedCompressedString;
  if (unreachable) return kCrcDataError;
  // All L bytes count, whether or not the stream filled them: those it did not are blanks.
  if (!format::IsChecksumText(fields.checksumText, format::ChecksumOfPadded(BytesOf(*restored), declared, kBlank))) {
    return kCrcDataError;
  }
  restored->resize(declared, static_cast<typename Buffer::value_type>(kBlank));
  output = std::move(*restored);
  return kNoError;
}

template <typename Buffer>
std::int32_t UncompressContainerInto(host::EngineProxy& engine, std::span<const std::uint8_t> container,
                                     Buffer& output) {
  ContainerFields fields;
  if (!format::ParseContainer(container, fields)) return kInvalidCompressedString;
  try {
    return InflateAndVerify(engine, fields, output);
  } catch (const std::exception&) {
    // Failures while working on the container (memory, the bridge) count as code 2.
    return kInvalidCompressedString;
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> CompressToContainer(host::EngineProxy& engine,
                                                             std::span<const std::uint8_t> input) {
  const std::uint32_t n = DeclarableLength(input.size());
  // The header's length and checksum are known before compressing, so the engine writes
  // its stream straight after the header, into the container itself.
  const std::string header = format::ContainerHeader(n, format::Checksum(input));
  const std::uint32_t capacity = LargestStreamSize(n);
  std::vector<std::uint8_t> container(header.size() + capacity);
  std::copy(header.begin(), header.end(), container.begin());
  const std::span<std::uint8_t> payload = std::span<std::uint8_t>(container).subspan(header.size());

  const host::CodecOutcome compressed = engine.CompressInto(input, payload);
  if (compressed.status != 0 || compressed.size == 0 || compressed.size > capacity) return std::nullopt;
  container.resize(header.size() + compressed.size);
  return container;
}

std::int32_t UncompressContainer(host::EngineProxy& engine, std::span<const std::uint8_t> container,
                                 std::vector<std::uint8_t>& output) {
  return UncompressContainerInto(engine, container, output);
}

std::int32_t UncompressContainer(host::EngineProxy& engine, std::span<const std::uint8_t> container,
                                 std::string& output) {
  return UncompressContainerInto(engine, container, output);
}

}  // namespace zuv::control
