// The container's writer and reader: the header fields, and the reader's checks in order.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "format/checksum.h"
#include "format/container.h"
#include "tests/support/case_name.h"
#include "tests/support/test_files.h"

namespace {

using zuv::format::AssembleContainer;
using zuv::format::ContainerFields;
using zuv::format::ParseContainer;
using zuv::testing::AbcStream;
using Bytes = std::vector<std::uint8_t>;
using zuv::testing::BytesOf;
using namespace std::string_literals;

// The two iterators come from separate calls, so AbcStream() has to hand out the same container
// each time; returned by value, it would pair iterators of different objects.
std::string AbcPayload() { return std::string(AbcStream().begin(), AbcStream().end()); }

TEST(AssembleContainer, WritesMagicLengthChecksumAndPayload) {
  // The length is written in decimal and the checksum in upper-case hexadecimal without leading
  // zeros: 0x024A0126 becomes 24A0126.
  EXPECT_EQ(AssembleContainer(3, 0x024A0126, AbcStream()), BytesOf("ZUV3,24A0126," + AbcPayload()));
  EXPECT_EQ(AssembleContainer(1, 0, BytesOf("x")), BytesOf("ZUV1,0,x"));
  // The declared length goes out as given, though the payload here has three bytes. The payload's
  // own first comma directly follows the separator, hence the two commas in a row.
  EXPECT_EQ(AssembleContainer(2147483647, 0x7FF9FFFB, BytesOf(",\0,"s)), BytesOf("ZUV2147483647,7FF9FFFB,,\0,"s));
}

// One input and what the reader must make of it. In a row to be refused the length is empty, and
// the checksum and payload are not compared.
struct ParseCase {
  const char* name;
  std::string container;
  // The fields when the container is well formed.
  std::optional<std::int32_t> length;
  // Compared as text, not as a number: 024a0126 has to come back with its leading zero and its
  // lower-case letter.
  std::string checksum;
  // Everything after the second comma, further commas included: ZUV3,1,a,b,,c, gives a,b,,c, here.
  std::string payload;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class ParseContainerCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseContainerCases, GiveTheFieldsOrRefuse) {
  const ParseCase& c = GetParam();
  const Bytes container = BytesOf(c.container);
  ContainerFields fields;
  // An assertion that ends the test, so that the fields are not read when the reader's verdict is
  // wrong.
  ASSERT_EQ(ParseContainer(container, fields), c.length.has_value());
  if (!c.length) return;
  // The declared length is not held against the payload's size: ZUV3,,x is well formed with 3
  // declared and one byte present.
  EXPECT_EQ(fields.declaredLength, *c.length);
  EXPECT_EQ(fields.checksumText, c.checksum);
  EXPECT_EQ(std::string(fields.payload.begin(), fields.payload.end()), c.payload);
}

// In the reader's order of checks.
INSTANTIATE_TEST_SUITE_P(
    Reader, ParseContainerCases,
    ::testing::Values(
        ParseCase{"MagicAlone", "ZUV", {}, "", ""},
        ParseCase{"LowerCaseMagic", "zuv3,24A0126," + AbcPayload(), {}, "", ""},
        ParseCase{"MixedCaseMagic", "ZuV3,24A0126," + AbcPayload(), {}, "", ""},
        ParseCase{"NoMagic", "abcdefgh,1,2", {}, "", ""}, ParseCase{"FiveCharacters", "ZUV1,", {}, "", ""},
        ParseCase{"NoFirstComma", "ZUV324A0126x", {}, "", ""}, ParseCase{"EmptyLength", "ZUV,24A0126,x", {}, "", ""},
        ParseCase{"LengthNotANumber", "ZUV1x,24A0126,x", {}, "", ""},
        ParseCase{"LengthHexadecimal", "ZUV0x3,24A0126,x", {}, "", ""},
        ParseCase{"LengthAboveTheRange", "ZUV2147483648,0,x", {}, "", ""},
        ParseCase{"LengthFarAboveTheRange", "ZUV99999999999999999999,0,x", {}, "", ""},
        ParseCase{"LengthBelowTheRange", "ZUV-2147483649,0,x", {}, "", ""},
        ParseCase{"NoSecondComma", "ZUV3,24A0126x", {}, "", ""}, ParseCase{"LengthZero", "ZUV0,0,x", {}, "", ""},
        ParseCase{"NegativeLength", "ZUV-3,24A0126,x", {}, "", ""},
        ParseCase{"EmptyPayload", "ZUV3,24A0126,", {}, "", ""},
        ParseCase{"WellFormed", "ZUV3,24A0126," + AbcPayload(), 3, "24A0126", AbcPayload()},
        ParseCase{"EmptyChecksum", "ZUV3,,x", 3, "", "x"},
        ParseCase{"ChecksumKeptAsWritten", "ZUV3,024a0126,x", 3, "024a0126", "x"},
        ParseCase{"PayloadWithCommas", "ZUV3,1,a,b,,c,", 3, "1", "a,b,,c,"},
        ParseCase{"PayloadOfAnyBytes", "ZUV9,1,\0\x9C\xFF,\n"s, 9, "1", "\0\x9C\xFF,\n"s},
        ParseCase{"LargestLength", "ZUV2147483647,7FF9FFFB,x", 2147483647, "7FF9FFFB", "x"},
        ParseCase{"SixCharacters", "ZUV1,,x", 1, "", "x"},
        // Fields longer than a few characters, the commas at and around where a search
        // of the first bytes stops.
        ParseCase{"LengthAmongManyBlanks", "ZUV" + std::string(30, ' ') + "3" + std::string(30, ' ') + ",1,x", 3, "1",
                  "x"},
        ParseCase{"ChecksumOf15", "ZUV3," + std::string(15, 'F') + ",x", 3, std::string(15, 'F'), "x"},
        ParseCase{"ChecksumOf16", "ZUV3," + std::string(16, 'F') + ",x", 3, std::string(16, 'F'), "x"},
        ParseCase{"ChecksumOf17", "ZUV3," + std::string(17, 'F') + ",x", 3, std::string(17, 'F'), "x"},
        ParseCase{"LongChecksumWithoutSecondComma", "ZUV3," + std::string(40, 'F'), {}, "", ""}),
    zuv::testing::CaseName());

TEST(ParseContainer, ReadsWhatTheWriterWrites) {
  const struct {
    // Unsigned for the writer, while the reader gives a signed number; 2147483647 is the largest
    // value that both hold.
    std::uint32_t length;
    std::int32_t checksum;
    // Payloads that begin with a comma or a zero byte show that the reader stops looking for
    // separators after the second one.
    Bytes payload;
  } cases[] = {{3, 0x024A0126, AbcStream()}, {1, 0, BytesOf(",")}, {2147483647, 0x7FF9FFFB, BytesOf("\0,,\xFF"s)}};
  for (const auto& c : cases) {
    const Bytes container = AssembleContainer(c.length, c.checksum, c.payload);
    ContainerFields fields;
    ASSERT_TRUE(ParseContainer(container, fields));
    EXPECT_EQ(fields.declaredLength, static_cast<std::int32_t>(c.length));
    // The writer takes a number but the reader returns text, so the number is put through
    // ChecksumText before the two are compared.
    EXPECT_EQ(fields.checksumText, zuv::format::ChecksumText(c.checksum));
    EXPECT_EQ(Bytes(fields.payload.begin(), fields.payload.end()), c.payload);
  }
}

}  // namespace
