// The code page's conversions one character at a time, written again from their rules for
// the tests and the fuzzers to compare the project's forms against:
//  - bytes to UTF-8: each byte is its Windows-1252 character (the five undefined bytes the
//    control characters with their numbers);
//  - UTF-8 to bytes: each character becomes its byte, '?' when the code page lacks it; a
//    byte that cannot start a sequence becomes '?'; a sequence cut short (by the end or a
//    byte that is no continuation byte) becomes one '?' for its lead and the continuation
//    bytes before the cut; a whole sequence that is overlong, a surrogate or past U+10FFFF
//    becomes '?' for its lead alone, its continuation bytes then read on their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::testing {

inline char32_t ReferenceCharacterOf(std::uint8_t byte) {
  static constexpr char32_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                         0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return byte >= 0x80 && byte <= 0x9F ? kHigh[byte - 0x80] : char32_t{byte};
}

inline std::uint8_t ReferenceByteOf(char32_t character) {
  static const std::map<char32_t, std::uint8_t> bytes = [] {
    std::map<char32_t, std::uint8_t> made;
    for (unsigned byte = 0; byte < 256; ++byte)
      made[ReferenceCharacterOf(static_cast<std::uint8_t>(byte))] = static_cast<std::uint8_t>(byte);
    return made;
  }();
  const auto found = bytes.find(character);
  return found != bytes.end() ? found->second : static_cast<std::uint8_t>('?');
}

inline std::string ReferenceCodePageToUtf8(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) {
    const char32_t c = ReferenceCharacterOf(byte);
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

// The sequence at text[at]: how many of its bytes are there (1 for a byte that starts
// none; up to the cut for one cut short), whether it is whole, and, when it is whole and
// well-formed, its character.
struct ReferenceSequence {
  std::size_t present;
  bool whole;
  std::optional<char32_t> character;
};

inline ReferenceSequence ReferenceSequenceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {1, true, lead};
  std::size_t length;
  char32_t smallest;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, smallest = 0x10000;
  } else {
    return {1, false, std::nullopt};
  }
  std::size_t present = 1;
  while (present < length && at + present < text.size() && (byte(present) & 0xC0) == 0x80) ++present;
  if (present < length) return {present, false, std::nullopt};
  char32_t c = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (byte(i) & 0x3Fu);
  if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {length, true, std::nullopt};
  return {length, true, c};
}

inline std::vector<std::uint8_t> ReferenceUtf8ToCodePage(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t at = 0; at < text.size();) {
    const ReferenceSequence sequence = ReferenceSequenceAt(text, at);
    if (sequence.character) {
      bytes.push_back(ReferenceByteOf(*sequence.character));
      at += sequence.present;
    } else {
      bytes.push_back('?');
      at += sequence.whole ? 1 : sequence.present;
    }
  }
  return bytes;
}

inline std::optional<std::size_t> ReferenceFirstInvalidUtf8Byte(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const ReferenceSequence sequence = ReferenceSequenceAt(text, at);
    if (!sequence.character) return at;
    at += sequence.present;
  }
  return std::nullopt;
}

}  // namespace zuv::testing
