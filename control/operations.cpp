#include "operations.h"

#include <algorithm>
#include <exception>
#include <limits>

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

std::vector<std::uint8_t> FourBlanks() { return std::vector<std::uint8_t>(4, kBlank); }

std::int32_t LargestInflatedSize(std::size_t payloadSize) {
  const std::uint64_t largest = payloadSize * kLargestInflationRatio + kLargestInflationRatio;
  return static_cast<std::int32_t>(std::min<std::uint64_t>(largest, std::numeric_limits<std::int32_t>::max()));
}

// 2 × n + 20 as a 32-bit number, or error 6.
std::int32_t CompressBufferSize(std::size_t n) {
  const std::uint64_t size = std::uint64_t{2} * n + 20;
  if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    throw ControlError(kErrorOverflow, "Overflow");
  }
  return static_cast<std::int32_t>(size);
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
  std::vector<std::uint8_t> payload(fields.payload.begin(), fields.payload.end());
  std::vector<std::uint8_t> blanks = FourBlanks();
  host.CallWindowLONG("sourcelen", payloadSize, 0, 0);
  host.CallWindowLONG("destlen", capacity, 0, 0);
  if (host.CallWindowExt("stringuncompress", payload, buffer, blanks) != 0) return kDamagedCompressedString;
  if (unreachable) return kCrcDataError;
  // All L bytes count, whether or not the stream filled them.
  if (ChecksumText(format::Checksum(buffer)) != fields.checksumText) return kCrcDataError;
  output = std::move(buffer);
  return kNoError;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> CompressToContainer(host::modClass& host, std::span<const std::uint8_t> input) {
  const auto n = static_cast<std::int32_t>(input.size());
  const std::int32_t bufferSize = CompressBufferSize(input.size());
  host.CallWindowLONG("stringcompresslen", n, 0, 0);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bufferSize), kBlank);
  const std::int32_t checksum = format::Checksum(input);
  // The whole buffer is the capacity, above zlib's bound, so incompressible input fits.
  host.CallWindowLONG("destlen", bufferSize, 0, 0);
  std::vector<std::uint8_t> source(input.begin(), input.end());
  std::vector<std::uint8_t> blanks = FourBlanks();
  if (host.CallWindowExt("stringcompressbuf", source, buffer, blanks) != 0) return std::nullopt;
  const std::int32_t m = host.CallWindowLONG("stringcompresslen2", n, 0, 0);
  if (m <= 0 || m > bufferSize) return std::nullopt;
  return format::AssembleContainer(static_cast<std::uint32_t>(n), checksum,
                           std::span<const std::uint8_t>(buffer).first(static_cast<std::size_t>(m)));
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
