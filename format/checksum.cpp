#include "format/checksum.h"

#include <stdexcept>

#include "format/checksum_sums.h"

namespace zuv::format {
namespace checksum_detail {
namespace {

// Whether the high sum ends at 32761 rather than 0, its residue being 0 and some byte not 0.
// The last addition L decides (L is at least 1 once the total is):
//  - L below 32761: the sum before it was 32761 - L (a residue that is not 0 has one value),
//    and the addition reached 32761 without passing it, so the sum stays 32761.
//  - L above 32761: the addition went past 32761, so the sum was reduced to 0.
//  - L exactly 32761: the sum flips between 0 and 32761. That only happens on a byte that
//    brings the low sum to exactly 32761 and on the zero bytes after it. Before that byte
//    the low sum was within 32506..32760, so by the first rule the high sum was 32761, the
//    byte made it 0, and each zero byte after it flips it once more.
bool HighSumAtItsModulus(std::span<const std::uint8_t> data, std::uint64_t total) {
  std::size_t zeros = 0;
  while (data[data.size() - 1 - zeros] == 0) ++zeros;
  const std::uint8_t last = data[data.size() - 1 - zeros];
  // With trailing zero bytes the last addition is the low sum itself; otherwise it is the
  // low sum before the last byte plus that byte, before any reduction.
  const std::uint32_t lastAdded = zeros > 0 ? LowSum(total) : LowSum(total - last) + last;
  if (lastAdded != kHighModulus) return lastAdded < kHighModulus;
  return zeros % 2 == 1;
}

// The high sum from its residue: only a residue of 0 leaves two values to tell apart.
std::uint32_t HighSumOfResidue(std::uint32_t residue, std::span<const std::uint8_t> data, std::uint64_t total) {
  if (residue != 0 || total == 0) return residue;
  return HighSumAtItsModulus(data, total) ? kHighModulus : 0;
}

// x × y mod 32761, for any 64-bit x and y.
std::uint64_t TimesModHigh(std::uint64_t x, std::uint64_t y) {
  return (x % kHighModulus) * (y % kHighModulus) % kHighModulus;
}

// Adds a run of count bytes, each of value b (1..255), to sums, as adding them one by one
// would, with `after` more bytes following the run in the whole input. The running totals
// over the run are T0 + b, T0 + 2b, ..., so they sum to count × T0 + b × count(count + 1)/2;
// the low sum wraps each time the total first passes the next multiple of 65531.
void AddRun(Sums& sums, std::uint8_t b, std::uint64_t count, std::uint64_t after) {
  const std::uint64_t start = sums.total;
  const std::uint64_t triangle =
      count % 2 == 0 ? TimesModHigh(count / 2, count + 1) : TimesModHigh(count, (count + 1) / 2);
  sums.weightedTotals = static_cast<std::uint32_t>(
      (sums.weightedTotals + TimesModHigh(count, start) + TimesModHigh(b, triangle)) % kHighModulus);
  const std::uint64_t end = start + std::uint64_t{b} * count;
  while (end > sums.nextWrap) {
    const std::uint64_t wrappingByte = (sums.nextWrap - start) / b + 1;  // 1-based within the run
    sums.wrapWeight += count - wrappingByte + after;
    sums.nextWrap += kLowModulus;
  }
  sums.total = end;
}

// An input of at most a block: the low sum is the total, the high sum's residue the
// weighted sum's.
std::int32_t ShortChecksum(AddBlockFunction addBlock, std::span<const std::uint8_t> data) {
  std::uint32_t total = 0;
  std::uint32_t weighted = 0;
  addBlock(data, total, weighted);
  return PackSums(static_cast<std::int32_t>(total),
                  static_cast<std::int32_t>(HighSumOfResidue(weighted % kHighModulus, data, total)));
}

}  // namespace

std::int32_t ChecksumWith(const AddBytesForm& form, std::span<const std::uint8_t> data) {
  if (data.size() <= kBlockLength) return ShortChecksum(form.addBlock, data);
  Sums sums;
  form.addBytes(sums, data, data.data() + data.size());
  return PackSums(static_cast<std::int32_t>(LowSum(sums.total)),
                  static_cast<std::int32_t>(HighSumOfResidue(HighResidue(sums), data, sums.total)));
}

}  // namespace checksum_detail

std::int32_t Checksum(std::span<const std::uint8_t> data) {
  static const checksum_detail::AddBytesForm& fastest = checksum_detail::AvailableForms().back();
  return checksum_detail::ChecksumWith(fastest, data);
}

std::int32_t ChecksumOfPadded(std::span<const std::uint8_t> data, std::uint64_t length, std::uint8_t pad) {
  using namespace checksum_detail;
  const std::uint64_t padding = length > data.size() ? length - data.size() : 0;
  if (padding == 0) return Checksum(data);
  if (pad == 0) throw std::invalid_argument("ChecksumOfPadded: the pad byte must not be 0");
  static const AddBytesFunction fastest = AvailableForms().back().addBytes;
  Sums sums;
  fastest(sums, data, data.data() + data.size());
  // Every wrap within data has the padding after it too.
  const std::uint64_t wrapsInData = (sums.nextWrap - kLowModulus) / kLowModulus;
  sums.wrapWeight += wrapsInData * padding;
  AddRun(sums, pad, padding, 0);
  const std::uint32_t low = LowSum(sums.total);
  std::uint32_t high = HighResidue(sums);
  if (high == 0) {
    // As HighSumAtItsModulus: the input ends in a byte that is not 0, so the last addition
    // is the low sum before it plus pad.
    const std::uint32_t lastAdded = LowSum(sums.total - pad) + pad;
    high = lastAdded < kHighModulus ? kHighModulus : 0;
  }
  return PackSums(static_cast<std::int32_t>(low), static_cast<std::int32_t>(high));
}

std::int32_t PackSums(std::int32_t low, std::int32_t high) {
  const auto low16 = static_cast<std::uint32_t>(low) & 0xFFFFu;
  const auto high16 = static_cast<std::uint32_t>(high) & 0xFFFFu;
  return static_cast<std::int32_t>((high16 << 16) | low16);
}

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}  // namespace

std::string ChecksumText(std::int32_t checksum) {
  // Hexadecimal digits from the last, then the used ones as the text: no formatting
  // machinery for eight digits.
  char text[8];
  std::size_t first = sizeof text;
  auto value = static_cast<std::uint32_t>(checksum);
  do {
    text[--first] = kHexDigits[value & 0xFu];
    value >>= 4;
  } while (value != 0);
  return std::string(text + first, sizeof text - first);
}

bool IsChecksumText(std::string_view text, std::int32_t checksum) {
  // The stored digits from the last, each against the value's next digit; then no digit
  // of the value may be left, and the text may not start with a zero it does not need.
  if (text.empty() || text.size() > 8) return false;
  auto value = static_cast<std::uint32_t>(checksum);
  for (std::size_t i = text.size(); i-- > 0;) {
    if (text[i] != kHexDigits[value & 0xFu]) return false;
    value >>= 4;
  }
  return value == 0 && (text.size() == 1 || text[0] != '0');
}

}  // namespace zuv::format
