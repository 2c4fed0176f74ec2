// Inside the code-page conversions (code_page.h): the tables, the exact one-character
// decoding that defines every form's output, and the forms per instruction set, fastest
// last, for code_page.cpp to pick from and for the tests to compare with each other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "format/processor.h"

namespace zuv::format::code_page_detail {

// Bytes 0x80..0x9F of Windows-1252; the five undefined ones keep their own number.
inline constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char32_t CharacterOf(std::uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80u];
  return byte;  // the rest of the code page is Latin-1
}

// Every character of the code page lies below U+2123: the byte of each character up to
// there, '?' for those the code page lacks.
inline constexpr char32_t kHighestCharacter = 0x2122;

inline constexpr std::array<std::uint8_t, kHighestCharacter + 1> kByteOfCharacter = [] {
  std::array<std::uint8_t, kHighestCharacter + 1> bytes{};
  bytes.fill('?');
  for (unsigned byte = 0; byte < 256; ++byte)
    bytes[CharacterOf(static_cast<std::uint8_t>(byte))] = static_cast<std::uint8_t>(byte);
  return bytes;
}();

// The code-page byte of a character, or '?'.
constexpr std::uint8_t ByteOfCharacter(char32_t character) {
  return character <= kHighestCharacter ? kByteOfCharacter[character] : static_cast<std::uint8_t>('?');
}

// Each byte's character as UTF-8 in one word: its bytes from the lowest (at most three:
// the code page has nothing beyond the Basic Multilingual Plane) and its length in the top
// byte. Stored as the word's four bytes in little-endian order, they are the UTF-8 bytes
// followed by one byte that the next character overwrites.
constexpr std::uint32_t Utf8WordOf(char32_t c) {
  if (c < 0x80) return 1u << 24 | c;
  if (c < 0x800) return 2u << 24 | (0x80 | (c & 0x3F)) << 8 | (0xC0 | c >> 6);
  return 3u << 24 | (0x80 | (c & 0x3F)) << 16 | (0x80 | ((c >> 6) & 0x3F)) << 8 | (0xE0 | c >> 12);
}

inline constexpr std::array<std::uint32_t, 256> kUtf8Words = [] {
  std::array<std::uint32_t, 256> words{};
  for (unsigned byte = 0; byte < 256; ++byte) words[byte] = Utf8WordOf(CharacterOf(static_cast<std::uint8_t>(byte)));
  return words;
}();

constexpr std::size_t Utf8LengthOf(std::uint8_t byte) { return kUtf8Words[byte] >> 24; }

// Decodes one UTF-8 character at text[at] and moves at past it. Malformed input answers
// nullopt: a sequence cut short (by the end or by a byte that is no continuation byte)
// is skipped up to the cut; a whole one that makes an overlong form, a surrogate or a
// value past U+10FFFF only by its lead byte (its continuation bytes then stand alone).
std::optional<char32_t> DecodeUtf8(std::span<const std::uint8_t> text, std::size_t& at);

// The exact decoding, one character: the UTF-8 character at text[at] as its code-page
// byte ('?' when the code page lacks it or the sequence is malformed), as DecodeUtf8
// reads it.
std::uint8_t ByteOfUtf8At(std::span<const std::uint8_t> text, std::size_t& at);

// The conversions of code_page.h, one set per instruction set.
//  - toCodePage writes the code-page bytes of the UTF-8 text to out (room for text.size()
//    bytes: never more than one byte a UTF-8 byte) and answers how many it wrote;
//  - utf8Length answers the length of the bytes' UTF-8 text, which toUtf8 writes to out
//    (room for exactly that many);
//  - firstInvalid answers the offset of the first byte outside a well-formed sequence.
struct ConversionForm {
  const char* name;
  std::size_t (*toCodePage)(std::span<const std::uint8_t> text, std::uint8_t* out);
  std::size_t (*utf8Length)(std::span<const std::uint8_t> bytes);
  void (*toUtf8)(std::span<const std::uint8_t> bytes, char* out);
  std::optional<std::size_t> (*firstInvalid)(std::span<const std::uint8_t> text);
};

std::size_t ToCodePageScalar(std::span<const std::uint8_t> text, std::uint8_t* out);
std::size_t Utf8LengthScalar(std::span<const std::uint8_t> bytes);
void ToUtf8Scalar(std::span<const std::uint8_t> bytes, char* out);
std::optional<std::size_t> FirstInvalidScalar(std::span<const std::uint8_t> text);

#ifdef ZUV_FORMAT_X86
// AVX2 (code_page_x86.cpp): blocks of 32 bytes; what they do not cover goes to the forms above.
std::size_t ToCodePageAvx2(std::span<const std::uint8_t> text, std::uint8_t* out);
std::size_t Utf8LengthAvx2(std::span<const std::uint8_t> bytes);
void ToUtf8Avx2(std::span<const std::uint8_t> bytes, char* out);
std::optional<std::size_t> FirstInvalidAvx2(std::span<const std::uint8_t> text);
#endif

// The forms this processor can run, the scalar one first, the fastest last.
std::span<const ConversionForm> AvailableForms();

}  // namespace zuv::format::code_page_detail
