// Differential: the container checksum, in every form this processor runs and as
// Checksum picks it, against the byte-by-byte definition; and ChecksumOfPadded against
// the checksum of the padded buffer made in full.
//
// Input: a mode byte, two bytes of padding count, a pad byte, then the data. Mode bit 0
// makes the data run-length coded (triples: count high, count low, value; count + 1
// copies), so that long runs reach the sums' wraps. The padding count is the first of its
// bytes, or with mode bit 2 both; mode bit 1 adds 16384 × (1 + (mode >> 4)) to it. The data
// are held to 64 KiB, the padding to 256 KiB.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "format/checksum.h"
#include "format/checksum_sums.h"
#include "tests/support/reference_checksum.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kLongestData = std::size_t{64} << 10;
constexpr std::size_t kLongestPadding = std::size_t{256} << 10;

using zuv::testing::ReferenceChecksum;

Bytes Expand(std::span<const std::uint8_t> runs) {
  Bytes bytes;
  for (std::size_t at = 0; at + 3 <= runs.size() && bytes.size() < kLongestData; at += 3) {
    const std::size_t count = (std::size_t{runs[at]} << 8 | runs[at + 1]) + 1;
    bytes.insert(bytes.end(), std::min(count, kLongestData - bytes.size()), runs[at + 2]);
  }
  return bytes;
}

void ExpectEqual(const char* what, std::int32_t value, std::int32_t expected, std::size_t length) {
  if (value == expected) return;
  std::fprintf(stderr, "%s: %08X, the definition gives %08X (%zu bytes)\n", what, static_cast<unsigned>(value),
               static_cast<unsigned>(expected), length);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint8_t mode = data[0];
  const std::span<const std::uint8_t> rest(data + 4, std::min(size - 4, kLongestData));
  const Bytes bytes = (mode & 1) != 0 ? Expand(rest) : Bytes(rest.begin(), rest.end());

  const std::int32_t expected = ReferenceChecksum(bytes);
  for (const auto& form : zuv::format::checksum_detail::AvailableForms()) {
    ExpectEqual(form.name, zuv::format::checksum_detail::ChecksumWith(form, bytes), expected, bytes.size());
  }
  ExpectEqual("Checksum", zuv::format::Checksum(bytes), expected, bytes.size());

  std::size_t padding = (mode & 4) != 0 ? std::size_t{data[1]} << 8 | data[2] : data[1];
  if ((mode & 2) != 0) padding += std::size_t{16384} * (1 + (mode >> 4));
  padding = std::min(padding, kLongestPadding);
  const auto pad = static_cast<std::uint8_t>(1 + data[3] % 255);  // 1..255, as ChecksumOfPadded takes
  Bytes padded = bytes;
  padded.resize(bytes.size() + padding, pad);
  const std::int32_t expectedPadded = ReferenceChecksum(padded);
  ExpectEqual("Checksum of the padded buffer", zuv::format::Checksum(padded), expectedPadded, padded.size());
  ExpectEqual("ChecksumOfPadded", zuv::format::ChecksumOfPadded(bytes, padded.size(), pad), expectedPadded,
              padded.size());
  return 0;
}
