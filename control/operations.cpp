#include "operations.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <string>

#include "checksum.h"
#include "container.h"
#include "result_codes.h"

namespace zuv::control {
namespace {

using format::ChecksumText;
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

// A 32-bit capacity in the engine's signed argument slot: the engine reads it unsigned.
std::int32_t AsArgument(std::uint32_t value) { return static_cast<std::int32_t>(value); }

// n as a container's length, or error 6 for input longer than a container can declare.
std::uint32_t DeclarableLength(std::size_t n) {
  if (n > format::kLargestDeclaredLength) {
    throw ControlError(kErrorOverflow, "Overflow: the input has " + std::to_string(n) +
                                           " bytes; a container holds at most 2147483647");
  }
  return static_cast<std::uint32_t>(n);
}

std::int32_t InflateAndVerify(host::modClass& host, const ContainerFields& fields, std::vector<std::uint8_t>& output) {
  const auto payloadSize = static_cast<std::int32_t>(fields.payload.size());
  // A declared length no payload of this size can reach is not allocated: the stream is
  // inflated into the largest size it could have, and if it inflates at all it falls short
  // of the declared length, whose unfilled blanks cannot match the checksum.
  const std::int32_t largest = LargestInflatedSize(fields.payload.size());
  const bool unreachable = fields.declaredLength > largest;
  const std::int32_t capacity = unreachable ? largest : fields.declaredLength;

  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(capacity), kBlank);
  host.CallWindowLONG("sourcelen", payloadSize, 0, 0);
  host.CallWindowLONG("destlen", capacity, 0, 0);
  if (host.CallWindowDirect("stringuncompress", fields.payload, buffer) != 0) return kDamagedCompressedString;
  if (unreachable) return kCrcDataError;
  // All L bytes count, whether or not the stream filled them.
  if (ChecksumText(format::Checksum(buffer)) != fields.checksumText) return kCrcDataError;
  output = std::move(buffer);
  return kNoError;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> CompressToContainer(host::modClass& host, std::span<const std::uint8_t> input) {
  const std::uint32_t n = DeclarableLength(input.size());
  // The header's length and checksum are known before compressing, so the engine writes
  // its stream straight after the header, into the container itself.
  const std::string header = format::ContainerHeader(n, format::Checksum(input));
  const std::uint32_t capacity = LargestStreamSize(n);
  std::vector<std::uint8_t> container(header.size() + capacity);
  std::copy(header.begin(), header.end(), container.begin());
  const std::span<std::uint8_t> payload = std::span<std::uint8_t>(container).subspan(header.size());

  host.CallWindowLONG("stringcompresslen", AsArgument(n), 0, 0);
  host.CallWindowLONG("destlen", AsArgument(capacity), 0, 0);
  if (host.CallWindowDirect("stringcompressbuf", input, payload) != 0) return std::nullopt;
  const auto m = static_cast<std::uint32_t>(host.CallWindowLONG("stringcompresslen2", AsArgument(n), 0, 0));
  if (m == 0 || m > capacity) return std::nullopt;
  container.resize(header.size() + m);
  return container;
}

std::int32_t UncompressContainer(host::modClass& host, std::span<const std::uint8_t> container,
                                 std::vector<std::uint8_t>& output) {
  ContainerFields fields;
  if (!format::ParseContainer(container, fields)) return kInvalidCompressedString;
  try {
    return InflateAndVerify(host, fields, output);
  } catch (const std::exception&) {
    // Failures while working on the container (memory, the bridge) count as code 2.
    return kInvalidCompressedString;
  }
}

}  // namespace zuv::control
