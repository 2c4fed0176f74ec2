#include "code_page.h"

#include <array>
#include <cstring>
#include <optional>

namespace zuv::format {
namespace {

// Bytes 0x80..0x9F of Windows-1252; the five undefined ones keep their own number.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t CharacterOf(std::uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;  // the rest of the code page is Latin-1
}

// Every character of bytes 0x80..0x9F lies below U+2123: their bytes by character, made
// once, so that a character is found at once rather than searched for.
constexpr char32_t kHighestHighControl = 0x2122;

std::array<std::uint8_t, kHighestHighControl + 1> MakeHighControlBytes() {
  std::array<std::uint8_t, kHighestHighControl + 1> bytes{};  // 0: not in the code page
  for (std::size_t i = 0; i < kHighControls.size(); ++i) bytes[kHighControls[i]] = static_cast<std::uint8_t>(0x80 + i);
  return bytes;
}

std::optional<std::uint8_t> ByteOf(char32_t character) {
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) return static_cast<std::uint8_t>(character);
  if (character > kHighestHighControl) return std::nullopt;
  static const std::array<std::uint8_t, kHighestHighControl + 1> bytes = MakeHighControlBytes();
  const std::uint8_t byte = bytes[character];
  return byte != 0 ? std::optional<std::uint8_t>(byte) : std::nullopt;
}

// Each byte's character as UTF-8, made once: at most 3 bytes, and its length.
struct Utf8Of {
  char bytes[3];
  std::uint8_t length;
};

std::array<Utf8Of, 256> MakeUtf8Table();

const std::array<Utf8Of, 256>& Utf8Table() {
  static const std::array<Utf8Of, 256> table = MakeUtf8Table();
  return table;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {  // the code page has nothing beyond the Basic Multilingual Plane
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::array<Utf8Of, 256> MakeUtf8Table() {
  std::array<Utf8Of, 256> table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    std::string encoded;
    AppendUtf8(encoded, CharacterOf(static_cast<std::uint8_t>(byte)));
    std::memcpy(table[byte].bytes, encoded.data(), encoded.size());
    table[byte].length = static_cast<std::uint8_t>(encoded.size());
  }
  return table;
}

// The byte of a two-byte UTF-8 sequence from C2 80 to C3 BF (U+0080 to U+00FF), the most
// common non-ASCII text in this code page: Latin-1 from U+00A0, and of U+0080 to U+009F
// only the five characters that stand for the undefined bytes.
std::optional<std::uint8_t> ByteOfLatin1Pair(std::uint8_t lead, std::uint8_t next) {
  const auto value = static_cast<std::uint8_t>(((lead & 0x1Fu) << 6) | (next & 0x3Fu));
  if (value >= 0xA0) return value;
  return ByteOf(value);
}

// Decodes one UTF-8 character at text[at]; advances at. Malformed input answers nullopt
// and skips one byte.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<std::uint8_t>(text[at++]);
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
    const auto next = static_cast<std::uint8_t>(text[at]);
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

// How many characters from at on are ASCII, which is the same in UTF-8 and the code page.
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

const std::uint8_t* BytesOf(std::string_view text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

}  // namespace

std::vector<std::uint8_t> Utf8ToCodePage(std::string_view text) {
  // One byte per character, never more than the text's bytes: written in place, then cut.
  std::vector<std::uint8_t> bytes(text.size());
  const std::uint8_t* in = BytesOf(text);
  std::size_t written = 0;
  for (std::size_t at = 0; at < text.size();) {
    // Runs of ASCII go across in one piece; other characters one by one.
    const std::size_t run = AsciiRun(in + at, text.size() - at);
    if (run > 0) {
      std::memcpy(bytes.data() + written, in + at, run);
      written += run;
      at += run;
      if (at == text.size()) break;
    }
    std::optional<std::uint8_t> byte;
    const std::uint8_t lead = in[at];
    if ((lead == 0xC2 || lead == 0xC3) && at + 1 < text.size() && (in[at + 1] & 0xC0) == 0x80) {
      byte = ByteOfLatin1Pair(lead, in[at + 1]);
      at += 2;
    } else {
      const std::optional<char32_t> character = DecodeUtf8(text, at);
      if (character) byte = ByteOf(*character);
    }
    bytes[written++] = byte ? *byte : static_cast<std::uint8_t>('?');
  }
  bytes.resize(written);
  return bytes;
}

std::string CodePageToUtf8(std::span<const std::uint8_t> bytes) {
  const std::array<Utf8Of, 256>& table = Utf8Table();
  std::size_t length = 0;
  for (const std::uint8_t byte : bytes) length += table[byte].length;
  // Each character's three table bytes are copied whole, its length then kept: two bytes
  // of room past the end take the last one's unused bytes.
  std::string text(length + 2, '\0');
  char* out = text.data();
  for (std::size_t at = 0; at < bytes.size();) {
    // Runs of ASCII go across in one piece.
    const std::size_t run = AsciiRun(bytes.data() + at, bytes.size() - at);
    std::memcpy(out, bytes.data() + at, run);
    out += run;
    at += run;
    if (at == bytes.size()) break;
    const Utf8Of& encoded = table[bytes[at++]];
    std::memcpy(out, encoded.bytes, sizeof encoded.bytes);
    out += encoded.length;
  }
  text.resize(length);
  return text;
}

std::optional<std::size_t> FirstInvalidUtf8Byte(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    if (!DecodeUtf8(text, at)) return start;
  }
  return std::nullopt;
}

}  // namespace zuv::format
