// Text and bytes: UTF-8 text through Windows-1252, one byte per character, every byte
// value round-tripping.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "code_page.h"
#include "test_files.h"

namespace {

using zuv::format::CodePageToUtf8;
using zuv::format::FirstInvalidUtf8Byte;
using zuv::format::Utf8ToCodePage;
using Bytes = std::vector<std::uint8_t>;
using namespace std::string_literals;

TEST(CodePage, EveryByteRoundTripsThroughOneValidCharacter) {
  Bytes all(256);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
  const std::string text = CodePageToUtf8(all);
  EXPECT_EQ(FirstInvalidUtf8Byte(text), std::nullopt);
  EXPECT_EQ(Utf8ToCodePage(text), all);
  for (const std::uint8_t byte : all) {
    const std::string character = CodePageToUtf8(Bytes{byte});
    EXPECT_EQ(Utf8ToCodePage(character), Bytes{byte}) << int{byte};
  }
}

struct Mapping {
  std::uint8_t byte;
  std::string character;
};

TEST(CodePage, BytesMapToWindows1252WithTheUndefinedOnesKeepingTheirNumber) {
  const Mapping mappings[] = {
      {0x00, "\0"s},     {0x41, "A"},       {0x7F, "\x7F"},    {0x80, "\u20AC"}, {0x81, "\u0081"},
      {0x8D, "\u008D"},  {0x8F, "\u008F"},  {0x90, "\u0090"},  {0x9D, "\u009D"}, {0x9C, "\u0153"},
      {0x8C, "\u0152"},  {0x99, "\u2122"},  {0x9F, "\u0178"},  {0xA0, "\u00A0"}, {0xE9, "\u00E9"},
      {0xFF, "\u00FF"},
  };
  for (const Mapping& m : mappings) {
    EXPECT_EQ(CodePageToUtf8(Bytes{m.byte}), m.character) << std::hex << int{m.byte};
    EXPECT_EQ(Utf8ToCodePage(m.character), Bytes{m.byte}) << std::hex << int{m.byte};
  }
}

TEST(CodePage, CharacterOutsideTheCodePageBecomesAQuestionMark) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"\u0101", "?"},                 // a with macron
      {"\U0001F600", "?"},             // an emoji: four UTF-8 bytes, one character
      {"a\u4E2Db", "a?b"},             // a CJK character between two letters
      {"\u00E9\u0101\u20AC", "\xE9?\x80"},
      {"\u0080", "?"},                 // a C1 control that Windows-1252 uses for the euro sign
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCodePage(c.text), zuv::testing::BytesOf(c.expected)) << c.text;
}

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
    EXPECT_EQ(FirstInvalidUtf8Byte(c.text), c.invalidAt) << testing::PrintToString(c.text);
  }
}

}  // namespace
