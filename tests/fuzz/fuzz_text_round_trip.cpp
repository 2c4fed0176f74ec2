// The code page and UTF-8, both ways, on any bytes:
//  - the input as code-page bytes: CodePageToUtf8 gives well-formed UTF-8 that
//    Utf8ToCodePage turns back into exactly the input (and so do the control's
//    CodePageToText and TextToCodePage);
//  - the input as UTF-8: FirstInvalidUtf8Byte agrees with a check of its own written from
//    the table of well-formed byte sequences; up to that offset, Utf8ToCodePage gives one
//    byte a character: the character's byte when the code page has it (the 256 characters
//    CodePageToUtf8 makes of the 256 bytes), else '?'. So text made only of code-page
//    characters comes back unchanged through CodePageToUtf8;
//  - both ways, every form of the conversions this processor runs (code_page_forms.h)
//    gives exactly what the conversions one character at a time give
//    (reference_code_page.h), malformed input included.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/code_page.h"
#include "format/code_page_forms.h"
#include "format/text_conversion.h"
#include "tests/support/reference_code_page.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void Fail(const char* what, std::size_t offset) {
  std::fprintf(stderr, "%s (at offset %zu)\n", what, offset);
  std::abort();
}

// The length of the well-formed UTF-8 sequence at text[at], or 0: the lead byte decides
// the range of the second byte (E0 A0..BF, ED 80..9F, F0 90..BF, F4 80..8F, otherwise
// 80..BF), the later bytes are 80..BF.
std::size_t WellFormedLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::uint8_t lead = byte(0);
  if (lead <= 0x7F) return 1;
  std::size_t length = 0;
  std::uint8_t secondLowest = 0x80;
  std::uint8_t secondHighest = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) secondLowest = 0xA0;
    if (lead == 0xED) secondHighest = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) secondLowest = 0x90;
    if (lead == 0xF4) secondHighest = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(1) < secondLowest || byte(1) > secondHighest) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// The code page's characters, as UTF-8, with their bytes.
const std::map<std::string, std::uint8_t>& CodePageCharacters() {
  static const std::map<std::string, std::uint8_t> characters = [] {
    std::map<std::string, std::uint8_t> made;
    for (unsigned byte = 0; byte < 256; ++byte) {
      const std::uint8_t one[] = {static_cast<std::uint8_t>(byte)};
      made.emplace(zuv::format::CodePageToUtf8(one), static_cast<std::uint8_t>(byte));
    }
    if (made.size() != 256) Fail("two bytes of the code page give the same character", made.size());
    return made;
  }();
  return characters;
}

void CheckBytesRoundTrip(std::span<const std::uint8_t> bytes) {
  const std::string text = zuv::format::CodePageToUtf8(bytes);
  if (const auto invalid = zuv::format::FirstInvalidUtf8Byte(text))
    Fail("CodePageToUtf8 made malformed UTF-8", *invalid);
  if (zuv::format::Utf8ToCodePage(text) != Bytes(bytes.begin(), bytes.end())) {
    Fail("CodePageToUtf8 then Utf8ToCodePage changed the bytes", 0);
  }
  const zuv::Text controlText = zuv::format::CodePageToText(bytes);
  if (zuv::format::TextToCodePage(controlText) != Bytes(bytes.begin(), bytes.end())) {
    Fail("CodePageToText then TextToCodePage changed the bytes", 0);
  }
}

void CheckUtf8(std::string_view text) {
  std::optional<std::size_t> firstInvalid;
  Bytes expected;  // the well-formed part as the code page has it
  bool onlyCodePage = true;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = WellFormedLength(text, at);
    if (length == 0) {
      firstInvalid = at;
      break;
    }
    const std::string character(text.substr(at, length));
    const auto found = CodePageCharacters().find(character);
    onlyCodePage = onlyCodePage && found != CodePageCharacters().end();
    expected.push_back(found != CodePageCharacters().end() ? found->second : static_cast<std::uint8_t>('?'));
    at += length;
  }
  if (zuv::format::FirstInvalidUtf8Byte(text) != firstInvalid) {
    Fail("FirstInvalidUtf8Byte disagrees with the table of well-formed sequences", firstInvalid.value_or(text.size()));
  }

  const Bytes converted = zuv::format::Utf8ToCodePage(text);
  if (converted.size() < expected.size() || !std::equal(expected.begin(), expected.end(), converted.begin())) {
    Fail("Utf8ToCodePage: a well-formed character became the wrong byte", 0);
  }
  if (!firstInvalid && converted.size() != expected.size()) Fail("Utf8ToCodePage: not one byte a character", 0);
  if (!firstInvalid && onlyCodePage && zuv::format::CodePageToUtf8(converted) != text) {
    Fail("text of code-page characters did not come back through CodePageToUtf8", 0);
  }
  if (!firstInvalid && onlyCodePage &&
      zuv::format::CodePageToText(zuv::format::TextToCodePage(zuv::Text(text))) != text) {
    Fail("text of code-page characters did not come back through the control's conversions", 0);
  }
}

void CheckFormsAgainstReference(std::span<const std::uint8_t> data) {
  const std::string_view asText(reinterpret_cast<const char*>(data.data()), data.size());
  const std::string utf8 = zuv::testing::ReferenceCodePageToUtf8(data);
  const Bytes bytes = zuv::testing::ReferenceUtf8ToCodePage(asText);
  const std::optional<std::size_t> invalid = zuv::testing::ReferenceFirstInvalidUtf8Byte(asText);
  for (const auto& form : zuv::format::code_page_detail::AvailableForms()) {
    if (form.utf8Length(data) != utf8.size()) Fail("a form's UTF-8 length differs from the reference", 0);
    std::string made(utf8.size(), '\0');
    form.toUtf8(data, made.data());
    if (made != utf8) Fail("a form's UTF-8 differs from the reference", 0);
    Bytes converted(data.size());
    converted.resize(form.toCodePage(data, converted.data()));
    if (converted != bytes) Fail("a form's code-page bytes differ from the reference", 0);
    if (form.firstInvalid(data) != invalid)
      Fail("a form's first invalid byte differs from the reference", invalid.value_or(0));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckBytesRoundTrip(std::span<const std::uint8_t>(data, size));
  CheckUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  CheckFormsAgainstReference(std::span<const std::uint8_t>(data, size));
  return 0;
}
