// Text and bytes, one byte per character: Windows-1252 through both conversions that
// carry it, UTF-8 text with code_page.h and the control's Text with text_conversion.h
// (the same conversion on Linux; on Windows the ANSI code page, Windows-1252 in the test
// prefix). Then what only one of them has: malformed UTF-8, and Text from and to UTF-8.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/code_page.h"
#include "format/code_page_forms.h"
#include "format/text_conversion.h"
#include "tests/support/case_name.h"
#include "tests/support/reference_code_page.h"
#include "tests/support/shifted_stack.h"
#include "tests/support/test_files.h"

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
    {"Text", [](const std::string& utf8) { return zuv::format::TextToCodePage(utf8); },
     [](const Bytes& bytes) { return zuv::format::CodePageToText(bytes); },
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

INSTANTIATE_TEST_SUITE_P(Conversions, Windows1252, ::testing::ValuesIn(kConversions), zuv::testing::CaseName());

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
      {"\xED\xA0\x80", 0},  // surrogate
      {"\xED\xBF\xBF", 0},
      {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
      {"\xF5\x80\x80\x80", 0},
      {"abc\xFF", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstInvalidUtf8Byte(c.text), c.invalidAt) << ::testing::PrintToString(c.text);
  }
}

// As for the checksum's forms: every form this processor runs is among them, so that the
// tests below compare each with the conversions one character at a time.
TEST(CodePageFormList, IsEachFormTheProcessorRuns) {
  std::vector<std::string> names;
  for (const auto& form : zuv::format::code_page_detail::AvailableForms()) names.emplace_back(form.name);
  std::vector<std::string> expected = {"scalar"};
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) expected.emplace_back("avx2");
#endif
  EXPECT_EQ(names, expected);
}

// Every form this processor runs (and the functions of code_page.h, which use the fastest)
// against the conversions one character at a time, on text made to reach every path of the
// block forms: long and short runs, every character of the code page, characters it lacks,
// malformed sequences, and all of them at every place around the blocks' boundaries and the
// end of the text.
class CodePageForms : public ::testing::Test {
 protected:
  static std::string Hex(std::string_view text) {
    std::string hex;
    for (const char c : text.substr(0, 200)) {
      static constexpr char kDigits[] = "0123456789abcdef";
      const auto byte = static_cast<unsigned char>(c);
      hex += {kDigits[byte >> 4], kDigits[byte & 15], ' '};
    }
    return hex + (text.size() > 200 ? "..." : "") + " (" + std::to_string(text.size()) + " bytes)";
  }

  static void CheckUtf8(std::string_view text) {
    const auto in = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const Bytes expected = zuv::testing::ReferenceUtf8ToCodePage(text);
    const std::optional<std::size_t> invalid = zuv::testing::ReferenceFirstInvalidUtf8Byte(text);
    for (const auto& form : zuv::format::code_page_detail::AvailableForms()) {
      Bytes bytes(text.size());
      bytes.resize(form.toCodePage(in, bytes.data()));
      ASSERT_EQ(bytes, expected) << form.name << " on " << Hex(text);
      ASSERT_EQ(form.firstInvalid(in), invalid) << form.name << " on " << Hex(text);
    }
    ASSERT_EQ(Utf8ToCodePage(text), expected) << Hex(text);
    ASSERT_EQ(FirstInvalidUtf8Byte(text), invalid) << Hex(text);
  }

  static void CheckBytes(const Bytes& bytes) {
    const std::string expected = zuv::testing::ReferenceCodePageToUtf8(bytes);
    for (const auto& form : zuv::format::code_page_detail::AvailableForms()) {
      ASSERT_EQ(form.utf8Length(bytes), expected.size()) << form.name;
      std::string text(expected.size(), '\0');
      form.toUtf8(bytes, text.data());
      ASSERT_EQ(text, expected) << form.name << " from " << Hex(std::string(bytes.begin(), bytes.end()));
    }
    ASSERT_EQ(CodePageToUtf8(bytes), expected);
    ASSERT_EQ(CodePageToUtf8(std::string(bytes.begin(), bytes.end())), expected);
    CheckUtf8(expected);
  }

  // Pieces of text: ASCII, characters of the code page, characters it lacks (of two, three
  // and four bytes) and malformed sequences.
  static const std::vector<std::string>& Pieces() {
    static const std::vector<std::string> pieces = [] {
      std::vector<std::string> made = {
          "a",
          "Hello, world. ",
          "\0"s,
          "\x7F",
          "\u0101",
          "\u07FF",
          "\u0800",
          "\u4E2D",
          "\uFFFF",
          "\uE000",
          "\u20AB",
          "\u2015",
          "\u2123",
          "\u0151",
          "\u02C7",
          "\U0001F600",
          "\U0010FFFF",
          "\x80",
          "\xBF",
          "\xC3",
          "\xE2\x82",
          "\xF0\x9F\x98",
          "\xC0\xAF",
          "\xC1\xBF",
          "\xE0\x80\xAF",
          "\xE0\x9F\xBF",
          "\xED\xA0\x80",
          "\xED\xBF\xBF",
          "\xF0\x8F\xBF\xBF",
          "\xF4\x90\x80\x80",
          "\xF5\x80\x80\x80",
          "\xF8\x88\x80\x80\x80",
          "\xFE",
          "\xFF",
          "\xC2\x80",
          "\xC2\x9F",
          "\xE2\x80",
          "\xC0",
          "\xC1",
          "\xC2",
          "\xDF",
          "\xE0",
          "\xED",
          "\xEF",
          "\xF0",
          "\xF4",
          "\xF0\x90",
          "\xF4\x8F\xBF",
      };
      for (unsigned byte = 0x80; byte < 256; ++byte)
        made.push_back(CodePageToUtf8(Bytes{static_cast<std::uint8_t>(byte)}));
      return made;
    }();
    return pieces;
  }

  static std::string RandomText(std::mt19937& random, std::size_t pieces) {
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) {
      // Half the pieces ASCII letters, so that runs of them reach across blocks.
      if (random() % 2 == 0) {
        text.append(random() % 40, static_cast<char>('a' + random() % 26));
      } else {
        text += Pieces()[random() % Pieces().size()];
      }
    }
    return text;
  }
};

// Places up to past four blocks: the UTF-8 length passes over four blocks of ASCII at once.
TEST_F(CodePageForms, EveryByteAndEachCharacterAtEveryPlaceAroundTheBlocks) {
  CheckBytes(EveryByte());
  for (std::size_t place = 0; place < 140; ++place) {
    for (unsigned byte = 0x80; byte < 256; byte += 1) {
      Bytes bytes(place, 'x');
      bytes.push_back(static_cast<std::uint8_t>(byte));
      bytes.resize(place + 1 + place % 7, 'y');
      CheckBytes(bytes);
    }
  }
}

// Every character of two and three bytes, one after another (so at every place in the
// blocks, after one, two or three bytes of ASCII): the block forms look each up by its
// last byte and the bytes before it, and only the code page's own may find a byte.
TEST_F(CodePageForms, EveryTwoAndThreeByteCharacterInTheBlocks) {
  std::string all;
  for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x800) {
      all += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      all += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    }
  }
  for (std::size_t ascii = 1; ascii <= 3; ++ascii) CheckUtf8(std::string(ascii, 'a') + all);
}

TEST_F(CodePageForms, RandomBytesOfEveryLengthAroundTheBlocks) {
  std::mt19937 random(1);
  for (std::size_t length = 0; length <= 200; ++length) {
    for (int round = 0; round < 20; ++round) {
      Bytes bytes(length);
      // Some rounds only ASCII and Latin-1, which the block forms take a way of their own.
      const unsigned lowest = round % 3 == 0 ? 0xA0 : 0x80;
      for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random() % 256);
        if (byte >= 0x80 && byte < lowest) byte = 'z';
      }
      CheckBytes(bytes);
      CheckUtf8(std::string(bytes.begin(), bytes.end()));  // mostly malformed as UTF-8
    }
  }
  Bytes large(100000);
  for (auto& byte : large) byte = static_cast<std::uint8_t>(random());
  CheckBytes(large);
}

// Each piece, whole and cut, after runs of every length up to past two blocks: its bytes
// fall on every place around a block's boundary, and so does the end of the text.
TEST_F(CodePageForms, EachPieceWholeAndCutAtEveryPlace) {
  const std::string runs[] = {
      "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij",
      "\u00E9\u00E8\u00FF\u00A0\u00C0\u00E9\u00E8\u00FF\u00A0\u00C0\u00E9\u00E8\u00FF\u00A0\u00C0\u00E9\u00E8\u00FF"
      "\u00A0\u00C0\u00E9\u00E8\u00FF\u00A0\u00C0\u00E9\u00E8\u00FF\u00A0\u00C0\u00E9\u00E8\u00FF\u00A0\u00C0",
      "\u20AC\u2122\u0153\u20AC\u2122\u0153\u20AC\u2122\u0153\u20AC\u2122\u0153\u20AC\u2122\u0153\u20AC\u2122\u0153"
      "\u20AC\u2122\u0153\u20AC\u2122\u0153\u20AC\u2122\u0153"};
  for (const std::string& run : runs) {
    for (std::size_t before = 0; before <= 68 && before <= run.size(); ++before) {
      for (const std::string& piece : Pieces()) {
        const std::string text = run.substr(0, before) + piece + run.substr(0, 40);
        CheckUtf8(text);
        for (std::size_t cut = before + 1; cut < before + piece.size(); ++cut) CheckUtf8(text.substr(0, cut));
      }
    }
  }
}

#ifdef ZUV_TEST_SHIFTED_STACK
// Every form, called as a 32-bit Windows caller may call it, with the stack at each 4-byte
// step off 16-byte alignment: bytes of every kind (each block byte by byte), and ASCII with
// Latin-1 (the blocks spread into pairs), both ways.
TEST_F(CodePageForms, RunOnAStackAlignedTo4BytesOnly) {
  std::mt19937 random(3);
  Bytes any(4000);
  Bytes latin1(4000);
  for (std::size_t i = 0; i < any.size(); ++i) {
    any[i] = static_cast<std::uint8_t>(random());
    const auto r = static_cast<std::uint8_t>(random());
    latin1[i] = r % 4 == 0 ? static_cast<std::uint8_t>(0xA0 | r >> 3) : static_cast<std::uint8_t>('a' + r % 26);
  }
  const auto check = [&] {
    CheckBytes(any);
    CheckBytes(latin1);
  };
  zuv::testing::RunOnShiftedStack<4>(check);
  zuv::testing::RunOnShiftedStack<8>(check);
  zuv::testing::RunOnShiftedStack<12>(check);
}
#endif

TEST_F(CodePageForms, RandomTextOfEveryLength) {
  std::mt19937 random(2);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomText(random, 1 + random() % 30);
    CheckUtf8(text);
    CheckUtf8(text.substr(0, random() % (text.size() + 1)));
  }
  // Text of the code page's characters only (no faults): the block forms all the way.
  for (int round = 0; round < 200; ++round) {
    Bytes bytes(random() % 300);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    const std::string text = CodePageToUtf8(bytes);
    CheckUtf8(text);
    EXPECT_EQ(Utf8ToCodePage(text), bytes);
  }
  CheckUtf8(RandomText(random, 20000));
}

}  // namespace
