// The control's Text and its code-page bytes: every byte value is one character and comes
// back unchanged, and a character the code page lacks becomes its default character (on
// Windows the ANSI code page's, with no look-alike put in its place).
#include <gtest/gtest.h>

#include <string>

#include "test_files.h"
#include "text_literal.h"
#include "text_conversion.h"

namespace {

using zuv::Text;
using zuv::format::CodePageToText;
using zuv::format::TextToCodePage;
using zuv::format::TextToUtf8;
using zuv::format::Utf8ToText;
using Bytes = std::vector<std::uint8_t>;
using zuv::testing::BytesOf;
using zuv::testing::T;
using namespace std::string_literals;

TEST(TextConversion, EveryByteRoundTripsThroughOneCharacter) {
  Bytes all(256);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(TextToCodePage(CodePageToText(all)), all);
  for (const std::uint8_t byte : all) {
    const Text character = CodePageToText(Bytes{byte});
    EXPECT_EQ(TextToCodePage(character + character), (Bytes{byte, byte})) << int{byte};
  }
}

TEST(TextConversion, CharacterOutsideTheCodePageBecomesTheDefaultCharacter) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"\u0101", "?"},  // a with macron, whose look-alike a the code page has
      {"a\u4E2Db", "a?b"},
      {"\u00E9\u0101\u20AC", "\xE9?\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToCodePage(T(c.text)), BytesOf(c.expected)) << c.text;
}

TEST(TextConversion, Utf8RoundTrips) {
  const std::string texts[] = {"", "abc", "Gr\u00FC\u00DFe \u20AC\u0153 \u4E2D \U0001F600"s + '\0' + "end"};
  for (const std::string& text : texts) EXPECT_EQ(TextToUtf8(Utf8ToText(text)), text) << text;
}

}  // namespace
