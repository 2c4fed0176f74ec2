#include "utf8.h"

#include <cstdint>

namespace zuv::cli {
namespace {

bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed sequence that starts at offset, or 0 when there is none.
// The second byte's range excludes overlong forms (E0, F0), surrogates (ED) and values
// past U+10FFFF (F4) (the table of well-formed byte sequences in the Unicode standard).
std::size_t SequenceLength(std::string_view text, std::size_t offset) {
  const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(text[offset + i]); };
  const std::uint8_t lead = byteAt(0);
  if (lead < 0x80) return 1;

  std::size_t length = 0;
  std::uint8_t secondLow = 0x80, secondHigh = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) secondLow = 0xA0;
    if (lead == 0xED) secondHigh = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) secondLow = 0x90;
    if (lead == 0xF4) secondHigh = 0x8F;
  } else {
    return 0;
  }

  if (text.size() - offset < length) return 0;
  if (byteAt(1) < secondLow || byteAt(1) > secondHigh) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(byteAt(i))) return 0;
  }
  return length;
}

}  // namespace

std::optional<std::size_t> FirstInvalidUtf8Byte(std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    const std::size_t length = SequenceLength(text, offset);
    if (length == 0) return offset;
    offset += length;
  }
  return std::nullopt;
}

}  // namespace zuv::cli
