// Text and bytes, one byte per character: Windows-1252 through both conversions that
// carry it, UTF-8 text with code_page.h and the control's Text with text_conversion.h
// (the same conversion on Linux; on Windows the ANSI code page, Windows-1252 in the test
// prefix). Then what only one of them has: malformed UTF-8, and Text from and to UTF-8.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "code_page.h"
#include "test_files.h"
#include "text_conversion.h"

namespace {

using zuv::format::CodePageToUtf8;
using zuv::format::FirstInvalidUtf8Byte;
using zuv::format::Utf8ToCodePage;
using zuv::testing::BytesOf;
using Bytes = std::vector<std::uint8_t>;
using namespace std::string_literals;

Bytes EveryByte() {
  Bytes all(256);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
  return all;
}

// A way from UTF-8 text to code-page bytes and back.
struct Conversion {
  const char* name;
  Bytes (*toBytes)(const std::string& utf8);
  std::string (*toUtf8)(const Bytes& bytes);
  // What a character beyond U+FFFF becomes: Windows text holds it as two UTF-16 units,
  // each of which the code page replaces.
  const char* beyondU16Replacement;
};

void PrintTo(const Conversion& c, std::ostream* out) { *out << c.name; }

const Conversion kConversions[] = {
    {"CodePage", [](const std::string& utf8) { return Utf8ToCodePage(utf8); },
     [](const Bytes& bytes) { return CodePageToUtf8(bytes); }, "?"},
    {"Text", [](const std::string& utf8) { return zuv::format::TextToCodePage(zuv::format::Utf8ToText(utf8)); },
     [](const Bytes& bytes) { return zuv::format::TextToUtf8(zuv::format::CodePageToText(bytes)); },
#if defined(_WIN32)
     "??"},
#else
     "?"},
#endif
};

class Windows1252 : public ::testing::TestWithParam<Conversion> {};

TEST_P(Windows1252, EveryByteRoundTripsThroughOneValidCharacter) {
  const Conversion& c = GetParam();
  const std::string text = c.toUtf8(EveryByte());
  EXPECT_EQ(FirstInvalidUtf8Byte(text), std::nullopt);
  EXPECT_EQ(c.toBytes(text), EveryByte());
  for (const std::uint8_t byte : EveryByte()) {
    const std::string character = c.toUtf8(Bytes{byte});
    EXPECT_EQ(c.toBytes(character), Bytes{byte}) << int{byte};
    EXPECT_EQ(c.toBytes(character + character), (Bytes{byte, byte})) << int{byte};
  }
}

TEST_P(Windows1252, BytesMapToItsCharactersWithTheUndefinedOnesKeepingTheirNumber) {
  const struct {
    std::uint8_t byte;
    std::string character;
  } mappings[] = {
      {0x00, "\0"s},    {0x41, "A"},      {0x7F, "\x7F"},   {0x80, "\u20AC"}, {0x81, "\u0081"}, {0x8D, "\u008D"},
      {0x8F, "\u008F"}, {0x90, "\u0090"}, {0x9D, "\u009D"}, {0x9C, "\u0153"}, {0x8C, "\u0152"}, {0x99, "\u2122"},
      {0x9F, "\u0178"}, {0xA0, "\u00A0"}, {0xE9, "\u00E9"}, {0xFF, "\u00FF"},
  };
  const Conversion& c = GetParam();
  for (const auto& m : mappings) {
    EXPECT_EQ(c.toUtf8(Bytes{m.byte}), m.character) << std::hex << int{m.byte};
    EXPECT_EQ(c.toBytes(m.character), Bytes{m.byte}) << std::hex << int{m.byte};
  }
}

// No look-alike takes the place of a missing character (a for a with macron).
TEST_P(Windows1252, CharacterOutsideTheCodePageBecomesAQuestionMark) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"\u0101", "?"},      // a with macron
      {"a\u4E2Db", "a?b"},  // a CJK character between two letters
      {"\u00E9\u0101\u20AC", "\xE9?\x80"},
      {"\u0080", "?"},  // a C1 control that Windows-1252 uses for the euro sign
  };
  const Conversion& c = GetParam();
  for (const auto& row : cases) EXPECT_EQ(c.toBytes(row.text), BytesOf(row.expected)) << row.text;
  EXPECT_EQ(c.toBytes("x\U0001F600y"), BytesOf("x"s + c.beyondU16Replacement + "y")) << "an emoji";
}

INSTANTIATE_TEST_SUITE_P(Conversions, Windows1252, ::testing::ValuesIn(kConversions),
                         zuv::testing::CaseName());

// A malformed sequence becomes question marks; the characters around it survive.
TEST(CodePage, MalformedUtf8BecomesQuestionMarks) {
  const std::string malformed[] = {
      "\x80",              // a continuation byte alone
      "\xC3",              // a lead byte cut short
      "\xE2\x82",          // a three-byte sequence cut short
      "\xF0\x9F\x98",      // a four-byte sequence cut short
      "\xC0\xAF",          // an overlong slash
      "\xE0\x80\xAF",      // another overlong form
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xF8\x88\x80\x80\x80",
      "\xFE",
      "\xFF",
  };
  for (const std::string& bad : malformed) {
    const Bytes bytes = Utf8ToCodePage("<" + bad + ">");
    ASSERT_GE(bytes.size(), 3u) << bad;
    EXPECT_EQ(bytes.front(), '<');
    EXPECT_EQ(bytes.back(), '>');
    EXPECT_LE(bytes.size() - 2, bad.size());
    for (std::size_t i = 1; i + 1 < bytes.size(); ++i) EXPECT_EQ(bytes[i], '?') << bad;
  }
}

// The offset of the first byte outside a well-formed sequence, or none.
TEST(CodePage, FirstInvalidUtf8Byte) {
  constexpr std::optional<std::size_t> kValid;
  const struct {
    std::string text;
    std::optional<std::size_t> invalidAt;
  } cases[] = {
      {"", kValid},
      {"abc", kValid},
      {"\0"s, kValid},
      {"\u00E9\u20AC\u0153", kValid},
      {"\U0001F600", kValid},
      {"\xF4\x8F\xBF\xBF", kValid},  // U+10FFFF
      {"\xEF\xBF\xBF", kValid},      // U+FFFF
      {"\x80", 0},
      {"a\xC3", 1},
      {"ab\xC3(", 2},
      {"\xC0\x80", 0},
      {"\xC1\xBF", 0},
      {"\u00E9\xE0\x9F\xBF", 2},  // overlong
      {"\xF0\x8F\xBF\xBF", 0},
      {"\xED\xA0\x80", 0},        // surrogate
      {"\xED\xBF\xBF", 0},
      {"\xF4\x90\x80\x80", 0},    // past U+10FFFF
      {"\xF5\x80\x80\x80", 0},
      {"abc\xFF", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstInvalidUtf8Byte(c.text), c.invalidAt) << ::testing::PrintToString(c.text);
  }
}

TEST(TextConversion, Utf8RoundTrips) {
  const std::string texts[] = {"", "abc", "Gr\u00FC\u00DFe \u20AC\u0153 \u4E2D \U0001F600"s + '\0' + "end"};
  for (const std::string& text : texts) {
    EXPECT_EQ(zuv::format::TextToUtf8(zuv::format::Utf8ToText(text)), text) << text;
  }
}

}  // namespace
