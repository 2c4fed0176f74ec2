#include "format/container.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "format/checksum.h"

namespace zuv::format {
namespace {

constexpr std::string_view kMagic = "ZUV";
constexpr std::size_t kShortestContainer = 6;
constexpr std::uint8_t kSeparator = ',';

std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Decimal digits with an optional sign, blanks allowed around them; nothing else.
std::optional<std::int32_t> ParseLength(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // One past the maximum is let through because the sign is applied later: -2147483648 fits,
    // while +2147483648 fails the range check below. Stopping here also keeps value from
    // overflowing 64 bits on long digit runs.
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

// The first separator at or after from, or npos. The two fields it ends are a few
// characters: their bytes are looked at here, and only a longer stretch (no container's,
// but any input's) goes to the library's search, which costs more to start than they take.
std::size_t FindSeparator(std::string_view text, std::size_t from) {
  constexpr std::size_t kLookedAtHere = 16;
  const std::size_t here = std::min(text.size(), from + kLookedAtHere);
  for (std::size_t at = from; at < here; ++at) {
    if (text[at] == static_cast<char>(kSeparator)) return at;
  }
  return here == text.size() ? std::string_view::npos : text.find(static_cast<char>(kSeparator), here);
}

}  // namespace

// ParseContainer accepts the result only for a length of 1 to 2147483647 and a payload that is not
// empty.
std::string ContainerHeader(std::uint32_t length, std::int32_t checksum) {
  return std::string(kMagic) + std::to_string(length) + "," + ChecksumText(checksum) + ",";
}

std::vector<std::uint8_t> AssembleContainer(std::uint32_t length, std::int32_t checksum,
                                            std::span<const std::uint8_t> payload) {
  const std::string header = ContainerHeader(length, checksum);
  std::vector<std::uint8_t> container(header.begin(), header.end());
  container.insert(container.end(), payload.begin(), payload.end());
  return container;
}

bool ParseContainer(std::span<const std::uint8_t> container, ContainerFields& fields) {
  const std::string_view text = AsText(container);
  if (text.substr(0, kMagic.size()) != kMagic) return false;
  if (text.size() < kShortestContainer) return false;
  const std::size_t firstComma = FindSeparator(text, kMagic.size());
  if (firstComma == std::string_view::npos) return false;
  const std::optional<std::int32_t> length = ParseLength(text.substr(kMagic.size(), firstComma - kMagic.size()));
  if (!length) return false;
  const std::size_t secondComma = FindSeparator(text, firstComma + 1);
  if (secondComma == std::string_view::npos) return false;
  if (*length <= 0 || secondComma + 1 == text.size()) return false;

  fields.declaredLength = *length;
  fields.checksumText = text.substr(firstComma + 1, secondComma - firstComma - 1);
  fields.payload = container.subspan(secondComma + 1);
  return true;
}

}  // namespace zuv::format
