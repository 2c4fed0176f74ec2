// The four operations end to end with the real engine: the container they write, round
// trips of text and bytes, and the result codes, events and outputs of every failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "format/checksum.h"
#include "format/text_conversion.h"
#include "tests/control/control_test_support.h"
#include "tests/support/case_name.h"
#include "tests/support/sample_data.h"

namespace {

using zuv::ByteArray;
using zuv::Text;
using zuv::format::CodePageToText;
using zuv::format::TextToCodePage;
using zuv::testing::RandomBytes;
using zuv_control_test::AbcContainer;
using zuv_control_test::AbcStream;
using zuv_control_test::Bytes;
using zuv_control_test::BytesOf;
using zuv_control_test::Container;
using zuv_control_test::ErrorEvent;
using zuv_control_test::OperationsTest;
using zuv_control_test::T;
using namespace std::string_literals;

// The count must not exceed the size. Taking 9 from the 11 bytes of the "abc" stream leaves its
// two header bytes.
Bytes WithoutLast(const Bytes& bytes, std::ptrdiff_t count) { return Bytes(bytes.begin(), bytes.end() - count); }

Bytes EveryByte(std::size_t repeats) {
  Bytes bytes;
  for (std::size_t r = 0; r < repeats; ++r) {
    // The counter is an int because an eight-bit one would wrap from 255 to 0 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
  }
  return bytes;
}

// The payload of a container: everything after its second comma.
Bytes PayloadOf(const Bytes& container) {
  // The search runs from the front because the payload may hold commas itself. In "ZUV3,24A0126,"
  // the commas are at 4 and 12, so the payload starts at 13. The container must have both commas,
  // or the second search would start past the end.
  const auto first = std::find(container.begin(), container.end(), ',');
  const auto second = std::find(first + 1, container.end(), ',');
  return Bytes(second + 1, container.end());
}

// The round-trip helpers check the events recorded so far in the test, so an event from an earlier
// call fails them too.
class Operations : public OperationsTest {
 protected:
  // Compresses and uncompresses, expecting success and no event on the way.
  Text StringRoundTrip(const Text& text) {
    Text container;
    // The helpers use EXPECT because GoogleTest's ASSERT macros return without a value and so
    // compile only in functions returning void.
    EXPECT_EQ(control_->StringCompress(text, container), 0);
    Text back;
    EXPECT_EQ(control_->StringUncompress(container, back), 0);
    EXPECT_TRUE(events_->Events().empty());
    return back;
  }

  Bytes ByteRoundTrip(const Bytes& bytes) {
    ByteArray container;
    EXPECT_EQ(control_->ByteCompress(bytes, container), 0);
    ByteArray back;
    EXPECT_EQ(control_->ByteUncompress(container, back), 0);
    EXPECT_TRUE(events_->Events().empty());
    // An output left unallocated becomes an empty array, so the caller's comparison fails instead
    // of reading a missing value.
    return back.value_or(Bytes{});
  }

  Bytes ByteContainerOf(const Bytes& bytes) {
    ByteArray container;
    EXPECT_EQ(control_->ByteCompress(bytes, container), 0);
    return container.value_or(Bytes{});
  }
};

TEST_F(Operations, ContainerOfAbcIsTheHeaderThenTheZlibStreamAsText) {
  // The old content shows that the container replaces the output and is not appended to it.
  Text container = T("old");
  ASSERT_EQ(control_->StringCompress(T("abc"), container), 0);
  // The header checksum matches the two Adler-32 sums of 97, 98, 99 started at 0: 294 is 0x126 and
  // 97 + 195 + 294 = 586 is 0x24A. The stream's own trailer starts at 1 and so ends in 02 4D 01
  // 27. Byte 0x9C appears as U+0153 in text, and the s suffix keeps the literal from ending at the
  // stream's zero byte.
  EXPECT_EQ(container, T("ZUV3,24A0126,x\u0153KLJ\x06\x00\x02M\x01'"s));
  EXPECT_EQ(ByteContainerOf(BytesOf("abc")), AbcContainer());
  EXPECT_TRUE(events_->Events().empty());
}

TEST_F(Operations, TextRoundTrips) {
  Bytes highHalf;
  for (int b = 0x80; b <= 0xFF; ++b) highHalf.push_back(static_cast<std::uint8_t>(b));
  // Commas and a header look-alike show that content is not mistaken for container syntax; the
  // zero character shows that text is not cut at it.
  const Text texts[] = {
      T("a"),
      T("abc"),
      T("commas, commas,,, and more commas,"),
      T("ZUV3,24A0126,looks like a header"),
      CodePageToText(highHalf),
      CodePageToText(EveryByte(3)),
      T("Gr\u00FC\u00DFe \u20AC \u0153 \u2122 \u00FF\n\r\t"s + '\0' + "end"),
      Text(100000, 'x'),
  };
  for (const Text& text : texts) EXPECT_EQ(StringRoundTrip(text), text) << testing::PrintToString(text.substr(0, 40));
}

TEST_F(Operations, ByteRoundTrips) {
  const Bytes inputs[] = {{0x00}, {0xFF}, BytesOf("abc"), EveryByte(1), EveryByte(40), Bytes(70000, 0x9C)};
  for (const Bytes& bytes : inputs) EXPECT_EQ(ByteRoundTrip(bytes), bytes) << bytes.size();
}

// The length field counts code-page bytes; what the code page lacks comes back as "?".
// Windows text holds a character beyond U+FFFF as two UTF-16 units, each of which the
// code page replaces.
TEST_F(Operations, CharactersOutsideTheCodePageComeBackAsQuestionMarks) {
#if defined(_WIN32)
  const std::string emojiReplaced = "??";
#else
  const std::string emojiReplaced = "?";
#endif
  Text container;
  ASSERT_EQ(control_->StringCompress(T("\u0101\U0001F600x\u00E9"), container), 0);
  // U+0101, x and U+00E9 give one byte each and the emoji one or two, so the length is 4, or 5 on
  // Windows. Five characters cover "ZUV4," with its comma, which rules out a longer number.
  EXPECT_EQ(container.substr(0, 5), T("ZUV" + std::to_string(3 + emojiReplaced.size()) + ","));
  Text back;
  ASSERT_EQ(control_->StringUncompress(container, back), 0);
  EXPECT_EQ(back, T("?" + emojiReplaced + "x\u00E9"));
}

TEST_F(Operations, TextAndByteFormsCarryTheSameContainer) {
  const Text texts[] = {T("abc"), T("\u20AC\u0153\u00FF\u0081\u009D"), CodePageToText(EveryByte(2))};
  for (const Text& text : texts) {
    // The samples hold only characters the code page can represent, so this conversion loses
    // nothing and both forms compress the same bytes.
    const Bytes bytes = TextToCodePage(text);
    Text textContainer;
    ASSERT_EQ(control_->StringCompress(text, textContainer), 0);
    const Bytes byteContainer = ByteContainerOf(bytes);
    EXPECT_EQ(TextToCodePage(textContainer), byteContainer);

    // Each container is now read by the other form: the text one as bytes, then the byte one as
    // text.
    ByteArray fromText;
    ASSERT_EQ(control_->ByteUncompress(TextToCodePage(textContainer), fromText), 0);
    EXPECT_EQ(fromText, bytes);
    Text fromBytes;
    ASSERT_EQ(control_->StringUncompress(CodePageToText(byteContainer), fromBytes), 0);
    EXPECT_EQ(fromBytes, text);
  }
  EXPECT_TRUE(events_->Events().empty());
}

TEST_F(Operations, PayloadWithCommasIsReadWhole) {
  // Whether a payload contains a comma depends on the sample, so seeds are tried until one does.
  // The test checks that one sample and returns.
  for (unsigned seed = 0; seed < 100; ++seed) {
    const Bytes input = RandomBytes(200, seed);
    const Bytes container = ByteContainerOf(input);
    const Bytes payload = PayloadOf(container);
    if (std::find(payload.begin(), payload.end(), ',') == payload.end()) continue;
    ByteArray back;
    ASSERT_EQ(control_->ByteUncompress(container, back), 0);
    EXPECT_EQ(back, input);
    Text text;
    ASSERT_EQ(control_->StringUncompress(CodePageToText(container), text), 0);
    EXPECT_EQ(TextToCodePage(text), input);
    return;
  }
  // Without this, a run that found no comma would pass without having tested anything.
  FAIL() << "no sample compressed to a payload with a comma";
}

// Random bytes do not compress: the stream is longer than the input by more than 20 bytes.
TEST_F(Operations, IncompressibleInputCompressesAndRoundTrips) {
  const Bytes bytes = RandomBytes(100000, 1);
  const Bytes container = ByteContainerOf(bytes);
  // Makes sure the sample really exceeds input plus 20 bytes, the capacity at which the engine's
  // "stringcompress" answers Z_BUF_ERROR (tests/engine/codec_test.cpp). The operation must succeed
  // beyond that limit.
  EXPECT_GT(PayloadOf(container).size(), bytes.size() + 20);
  ByteArray back;
  ASSERT_EQ(control_->ByteUncompress(container, back), 0);
  EXPECT_EQ(back, bytes);

  const Text text = CodePageToText(RandomBytes(100000, 2));
  EXPECT_EQ(StringRoundTrip(text), text);
  EXPECT_TRUE(events_->Events().empty());
}

// Zeros compress close to deflate's greatest ratio.
TEST_F(Operations, HighlyCompressibleInputRoundTrips) {
  const Bytes zeros(8 << 20, 0x00);
  const Bytes container = ByteContainerOf(zeros);
  // The bound is 8388608 / 1000 = 8388 bytes. Deflate reaches at most about 1032 to 1, near 8130
  // bytes here, so little room is left for the header.
  EXPECT_LT(container.size(), zeros.size() / 1000);
  ByteArray back;
  ASSERT_EQ(control_->ByteUncompress(container, back), 0);
  EXPECT_EQ(back, zeros);
}

// --- failures ---------------------------------------------------------------------

enum class Operation { StringCompress, StringUncompress, ByteCompress, ByteUncompress };

// An input without a value stands for an unallocated array. Only byte operations may have one,
// since the test dereferences the input for the string operations.
struct FailureCase {
  std::string name;
  Operation operation;
  ByteArray input;  // code-page bytes; the string operations get them as text
  std::int32_t code;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// members.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// Each container is listed once and run through both uncompress operations: 13 containers twice
// plus 6 empty or unallocated inputs make 32 cases. A declared length of 2 stops the three-byte
// stream from inflating, code 3, while 4 lets it inflate and then fails the length check, code 4.
// Checksums compare as text: lower case or a leading zero is refused although the number is the
// same.
std::vector<FailureCase> FailureCases() {
  const Bytes& abc = AbcStream();
  Bytes wrongAdler = abc;
  // Changes the last byte from 0x27 to 0x26, so the deflate data stays whole and just the stream's
  // own Adler-32 is wrong.
  wrongAdler.back() ^= 1;
  // The header rules are the reader's (tests/format/container_test.cpp): two headers it
  // refuses, one of them before a whole stream, show that its verdict arrives as code 2.
  // The stream and the checksum are the operations' own checks.
  const std::pair<const char*, std::pair<Bytes, std::int32_t>> containers[] = {
      {"MagicAlone", {BytesOf("ZUV"), 2}},
      {"NegativeLengthBeforeAWholeStream", {Container("ZUV-3,24A0126,", abc), 2}},
      {"PayloadNotAStream", {BytesOf("ZUV3,24A0126,xyz"), 3}},
      {"StreamWithoutItsLastByte", {Container("ZUV3,24A0126,", WithoutLast(abc, 1)), 3}},
      {"StreamWithoutItsAdler32", {Container("ZUV3,24A0126,", WithoutLast(abc, 4)), 3}},
      {"StreamHeaderOnly", {Container("ZUV3,24A0126,", WithoutLast(abc, 9)), 3}},
      {"StreamAdler32Wrong", {Container("ZUV3,24A0126,", wrongAdler), 3}},
      {"LengthOneShort", {Container("ZUV2,24A0126,", abc), 3}},
      {"LengthOneLong", {Container("ZUV4,24A0126,", abc), 4}},
      {"ChecksumLowerCase", {Container("ZUV3,24a0126,", abc), 4}},
      {"ChecksumLeadingZero", {Container("ZUV3,024A0126,", abc), 4}},
      {"ChecksumEmpty", {Container("ZUV3,,", abc), 4}},
      {"ChecksumWrong", {Container("ZUV3,24A0127,", abc), 4}},
  };
  std::vector<FailureCase> cases = {
      {"StringCompressEmpty", Operation::StringCompress, Bytes{}, 1},
      {"StringUncompressEmpty", Operation::StringUncompress, Bytes{}, 1},
      {"ByteCompressUnallocated", Operation::ByteCompress, std::nullopt, 5},
      {"ByteCompressEmpty", Operation::ByteCompress, Bytes{}, 5},
      {"ByteUncompressUnallocated", Operation::ByteUncompress, std::nullopt, 5},
      {"ByteUncompressEmpty", Operation::ByteUncompress, Bytes{}, 5},
  };
  for (const auto& [name, container] : containers) {
    // The prefix keeps the two cases of one container apart, as GoogleTest requires unique test
    // names.
    cases.push_back({std::string("String") + name, Operation::StringUncompress, container.first, container.second});
    cases.push_back({std::string("Byte") + name, Operation::ByteUncompress, container.first, container.second});
  }
  return cases;
}

class Failures : public OperationsTest, public ::testing::WithParamInterface<FailureCase> {};

// The code is returned after one event with its number and message (the messages are
// pinned in control_test.cpp). The output stays as it was, except that StringUncompress
// empties it for damaged data and checksum errors.
TEST_P(Failures, ReportTheCodeAndKeepTheOutput) {
  const FailureCase& c = GetParam();
  const Text oldText = T("previous output");
  const Bytes oldBytes = {1, 2, 3};
  Text text = oldText;
  ByteArray bytes = oldBytes;
  // No case expects -1, so an operation that did not run would show.
  std::int32_t code = -1;
  switch (c.operation) {
    case Operation::StringCompress: code = control_->StringCompress(CodePageToText(*c.input), text); break;
    case Operation::StringUncompress: code = control_->StringUncompress(CodePageToText(*c.input), text); break;
    case Operation::ByteCompress: code = control_->ByteCompress(c.input, bytes); break;
    case Operation::ByteUncompress: code = control_->ByteUncompress(c.input, bytes); break;
  }
  EXPECT_EQ(code, c.code);
  // Comparing the whole list also catches a second event or a missing one.
  EXPECT_EQ(events_->Events(), (std::vector<ErrorEvent>{{c.code, zuv::ResultMessage(c.code)}}));
  // Codes 1 and 2 leave the text alone even for StringUncompress; 3 and 4 arise after the header
  // has been accepted.
  const bool emptied = c.operation == Operation::StringUncompress && (c.code == 3 || c.code == 4);
  EXPECT_EQ(text, emptied ? Text() : oldText);
  // Holds for all cases, since ByteUncompress keeps its old output even where the string form
  // empties its own.
  EXPECT_EQ(bytes, oldBytes);
}

INSTANTIATE_TEST_SUITE_P(Operations, Failures, ::testing::ValuesIn(FailureCases()), zuv::testing::CaseName());

// An output that holds no value still holds none after each failure, and while its event
// runs; a success gives it the bytes.
TEST_F(Operations, ByteUncompressIntoNoValueKeepsNoneThroughItsFailures) {
  ByteArray bytes;
  std::vector<bool> valueInEvent;
  control_->OnErrorCode([&](std::int32_t&, std::string&) { valueInEvent.push_back(bytes.has_value()); });
  for (const FailureCase& c : FailureCases()) {
    if (c.operation != Operation::ByteUncompress) continue;
    SCOPED_TRACE(c.name);
    valueInEvent.clear();
    EXPECT_EQ(control_->ByteUncompress(c.input, bytes), c.code);
    EXPECT_EQ(valueInEvent, std::vector<bool>{false});
    EXPECT_FALSE(bytes.has_value());
  }
  EXPECT_EQ(control_->ByteUncompress(ByteContainerOf(BytesOf("abc")), bytes), 0);
  EXPECT_EQ(bytes, BytesOf("abc"));
}

// Uncompressing into reused memory (the C interface's outputs) answers what ByteUncompress
// answers, with the same one event, whatever the memory held.
TEST_F(Operations, ReusedMemoryAnswersTheCodesOfByteUncompress) {
  for (const FailureCase& c : FailureCases()) {
    if (c.operation != Operation::ByteUncompress || !c.input || c.input->empty()) continue;
    SCOPED_TRACE(c.name);
    events_->Clear();
    Bytes storage(64, 'Z');
    EXPECT_EQ(zuv::control::ByteUncompressReusing(*control_, *c.input, storage), c.code);
    EXPECT_EQ(events_->Events(), (std::vector<ErrorEvent>{{c.code, zuv::ResultMessage(c.code)}}));
  }
}

// Memory that held other bytes, smaller, as large, larger and much larger than the restored
// data, gives exactly the data, and blanks where the stream stops short of the declared
// length (the second container: "abc" declared as 8 bytes).
TEST_F(Operations, ReusedMemoryGivesExactlyTheRestoredBytes) {
  const std::string padded = "abc     ";
  const std::pair<Bytes, Bytes> cases[] = {
      {ByteContainerOf(RandomBytes(5000, 3)), RandomBytes(5000, 3)},
      {Container("ZUV8," + zuv::format::ChecksumText(zuv::format::Checksum(BytesOf(padded))) + ",", AbcStream()),
       BytesOf(padded)},
  };
  for (const auto& [container, data] : cases) {
    for (const std::size_t held :
         {std::size_t{0}, data.size() / 2, data.size(), data.size() * 3 / 2, data.size() * 3}) {
      SCOPED_TRACE(testing::Message() << data.size() << " bytes into memory of " << held);
      Bytes storage(held, 'Z');
      ASSERT_EQ(zuv::control::ByteUncompressReusing(*control_, container, storage), 0);
      EXPECT_EQ(storage, data);
    }
  }
  EXPECT_TRUE(events_->Events().empty());
}

TEST_F(Operations, DeclaredLengthBeyondTheDataIsFilledWithBlanksWhenTheChecksumSaysSo) {
  const std::string padded = "abc     ";
  const std::string checksum = zuv::format::ChecksumText(zuv::format::Checksum(BytesOf(padded)));
  ByteArray bytes;
  EXPECT_EQ(control_->ByteUncompress(Container("ZUV8," + checksum + ",", AbcStream()), bytes), 0);
  EXPECT_EQ(bytes, BytesOf(padded));
}

TEST_F(Operations, HandlerThatWritesIntoItsArgumentsChangesNothing) {
  std::vector<ErrorEvent> seen;
  control_->OnErrorCode([&](std::int32_t& number, std::string& description) {
    seen.push_back({number, description});
    number = 0;
    description = "changed";
  });
  for (int call = 0; call < 2; ++call) {
    Text text = T("kept");
    EXPECT_EQ(control_->StringUncompress(T("ZUV3"), text), 2);
    EXPECT_EQ(text, T("kept"));
    EXPECT_EQ(control_->StringUncompress(T("ZUV3,24A0126,xyz"), text), 3);
    EXPECT_EQ(text, T(""));
    ByteArray bytes = Bytes{7};
    EXPECT_EQ(control_->ByteCompress(Bytes{}, bytes), 5);
    EXPECT_EQ(bytes, Bytes{7});
  }
  const std::vector<ErrorEvent> once = {
      {2, "Invalid compressed string"}, {3, "Damaged compressed string"}, {5, "Input byte array is empty"}};
  std::vector<ErrorEvent> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(seen, twice);
}

}  // namespace
