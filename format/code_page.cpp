#include "format/code_page.h"

#include <bit>
#include <cstring>
#include <utility>

#include "format/code_page_forms.h"

namespace zuv::format {
namespace code_page_detail {
namespace {

// How many bytes from the start are ASCII, which is the same in UTF-8 and the code page.
std::size_t AsciiRun(const std::uint8_t* data, std::size_t size) {
  std::size_t n = 0;
  // Eight bytes at a time while none has its top bit set.
  constexpr std::uint64_t kTopBits = 0x8080808080808080u;
  while (n + 8 <= size) {
    std::uint64_t word;
    std::memcpy(&word, data + n, sizeof word);
    if (word & kTopBits) break;
    n += 8;
  }
  while (n < size && data[n] < 0x80) ++n;
  return n;
}

bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Writes a character's UTF-8 bytes, all four of its table word's bytes when there is room
// for them (the fourth is the next character's first), else only its own.
void PutUtf8(std::uint32_t word, char*& out, bool roomForFour) {
  const std::size_t length = word >> 24;
  if (std::endian::native == std::endian::little && roomForFour) {
    std::memcpy(out, &word, sizeof word);
  } else {
    for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<char>((word >> (8 * i)) & 0xFF);
  }
  out += length;
}

}  // namespace

std::optional<char32_t> DecodeUtf8(std::span<const std::uint8_t> text, std::size_t& at) {
  const std::uint8_t lead = text[at++];
  if (lead < 0x80) return lead;
  int continuation;
  char32_t value;
  char32_t smallest;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation = 1, value = lead & 0x1Fu, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuation = 2, value = lead & 0x0Fu, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuation = 3, value = lead & 0x07u, smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  const std::size_t start = at;
  for (int i = 0; i < continuation; ++i) {
    if (at >= text.size()) return std::nullopt;
    const std::uint8_t next = text[at];
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3Fu);
    ++at;
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    at = start;
    return std::nullopt;
  }
  return value;
}

std::uint8_t ByteOfUtf8At(std::span<const std::uint8_t> text, std::size_t& at) {
  const std::optional<char32_t> character = DecodeUtf8(text, at);
  return character ? ByteOfCharacter(*character) : static_cast<std::uint8_t>('?');
}

std::size_t ToCodePageScalar(std::span<const std::uint8_t> text, std::uint8_t* out) {
  const std::uint8_t* in = text.data();
  std::size_t written = 0;
  for (std::size_t at = 0; at < text.size();) {
    // Runs of ASCII go across in one piece; other characters one by one.
    const std::size_t run = AsciiRun(in + at, text.size() - at);
    if (run > 0) {
      std::memcpy(out + written, in + at, run);
      written += run;
      at += run;
      if (at == text.size()) break;
    }
    // The most common others in this code page: Latin-1 from U+00A0 (C2 A0 to C3 BF).
    const std::uint8_t lead = in[at];
    if (lead == 0xC3 && at + 1 < text.size() && IsContinuation(in[at + 1])) {
      out[written++] = static_cast<std::uint8_t>(in[at + 1] + 0x40);
      at += 2;
    } else if (lead == 0xC2 && at + 1 < text.size() && in[at + 1] >= 0xA0 && in[at + 1] <= 0xBF) {
      out[written++] = in[at + 1];
      at += 2;
    } else {
      out[written++] = ByteOfUtf8At(text, at);
    }
  }
  return written;
}

std::size_t Utf8LengthScalar(std::span<const std::uint8_t> bytes) {
  std::size_t length = 0;
  for (const std::uint8_t byte : bytes) length += Utf8LengthOf(byte);
  return length;
}

void ToUtf8Scalar(std::span<const std::uint8_t> bytes, char* out) {
  // A character's four table bytes go out whole while at least three more bytes follow
  // it (each makes at least one byte of text); the last ones only their own bytes.
  const std::size_t whole = bytes.size() > 3 ? bytes.size() - 3 : 0;
  std::size_t at = 0;
  while (at < whole) {
    // Runs of ASCII go across in one piece.
    const std::size_t run = AsciiRun(bytes.data() + at, whole - at);
    std::memcpy(out, bytes.data() + at, run);
    out += run;
    at += run;
    if (at < whole) PutUtf8(kUtf8Words[bytes[at++]], out, true);
  }
  for (; at < bytes.size(); ++at) PutUtf8(kUtf8Words[bytes[at]], out, false);
}

std::optional<std::size_t> FirstInvalidScalar(std::span<const std::uint8_t> text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    if (!DecodeUtf8(text, at)) return start;
  }
  return std::nullopt;
}

std::span<const ConversionForm> AvailableForms() {
  static constexpr ConversionForm kScalar = {"scalar", ToCodePageScalar, Utf8LengthScalar, ToUtf8Scalar,
                                             FirstInvalidScalar};
#ifdef ZUV_FORMAT_X86
  static constexpr ConversionForm kForms[] = {kScalar,
                                              {"avx2", ToCodePageAvx2, Utf8LengthAvx2, ToUtf8Avx2, FirstInvalidAvx2}};
  return std::span(kForms, ProcessorHasAvx2() ? std::size(kForms) : 1);
#else
  static constexpr ConversionForm kForms[] = {kScalar};
  return kForms;
#endif
}

}  // namespace code_page_detail

namespace {

const code_page_detail::ConversionForm& Fastest() {
  static const code_page_detail::ConversionForm& fastest = code_page_detail::AvailableForms().back();
  return fastest;
}

std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The UTF-8 of the bytes, length bytes long.
std::string Utf8OfLength(std::span<const std::uint8_t> bytes, std::size_t length) {
  std::string text(length, '\0');
  Fastest().toUtf8(bytes, text.data());
  return text;
}

}  // namespace

std::vector<std::uint8_t> Utf8ToCodePage(std::string_view text) {
  // One byte per character, never more than the text's bytes: written in place, then cut.
  std::vector<std::uint8_t> bytes(text.size());
  bytes.resize(Fastest().toCodePage(BytesOf(text), bytes.data()));
  return bytes;
}

std::string CodePageToUtf8(std::span<const std::uint8_t> bytes) {
  return Utf8OfLength(bytes, Fastest().utf8Length(bytes));
}

std::string CodePageToUtf8(std::string&& bytes) {
  const std::span<const std::uint8_t> span = BytesOf(bytes);
  const std::size_t length = Fastest().utf8Length(span);
  // As long as the bytes only when none is beyond ASCII: each is then its own character.
  if (length == span.size()) return std::move(bytes);
  return Utf8OfLength(span, length);
}

std::optional<std::size_t> FirstInvalidUtf8Byte(std::string_view text) { return Fastest().firstInvalid(BytesOf(text)); }

}  // namespace zuv::format
