// The control through its dual interface's vtable, as a compiled client calls it: string
// and byte round trips, every result code with its event, and errors that reach the caller.
#include <functional>
#include <memory>
#include <utility>

#include "tests/com/com_client_support.h"

namespace zuv::com_test {
namespace {

// A text holding every character of the code page's upper half (bytes 0x80 to 0xFF).
std::wstring UpperHalfText() {
  Bytes bytes;
  // The counter is an int because a byte would wrap from 0xFF to 0 and never end the loop. The
  // result has 128 characters.
  for (int b = 0x80; b <= 0xFF; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
  return CodePageText(bytes);
}

// Checks success on the way, so tests can use the container directly. The code starts at -1, which
// no success returns, so a result that was never written fails too.
std::wstring Compressed(_ZUVStringCompress& control, const std::wstring& text) {
  Bstr input(text);
  Bstr output;
  LONG code = -1;
  EXPECT_EQ(control.StringCompress(input.Get(), output.Address(), &code), S_OK);
  EXPECT_EQ(code, 0);
  return output.Text();
}

// The array counterpart of Compressed. If the output received no array, the result is an empty
// list, and the checks here have already recorded the failure.
Bytes CompressedBytes(_ZUVStringCompress& control, const Bytes& bytes) {
  ByteSafeArray input(bytes);
  ByteSafeArray output;
  LONG code = -1;
  EXPECT_EQ(control.ByteCompress(input.Address(), output.Address(), &code), S_OK);
  EXPECT_EQ(code, 0);
  return output.Content().value_or(Bytes{});
}

using VtableTest = ControlTest;

// The header of "abc" is ZUV, the length 3, a comma, the seven-digit checksum 24A0126 and a comma:
// 3 + 1 + 1 + 7 + 1 = 13 characters. The remaining 11 of the 24 are payload.
TEST_F(VtableTest, ContainerOfAbcHasItsHeaderAndElevenPayloadCharacters) {
  const std::wstring container = Compressed(*control.Get(), L"abc");
  EXPECT_EQ(container.size(), 24u);
  EXPECT_EQ(container.substr(0, 13), L"ZUV3,24A0126,");
}

TEST_F(VtableTest, StringsRoundTripAndMatchTheByteContainerOfTheirCodePageBytes) {
  // The euro sign has a code point above 0xFF, so cutting characters down to bytes would lose it.
  // The 3000 letters make a long, repetitive input, and the last text contains the comma that also
  // separates the header fields.
  const std::wstring texts[] = {L"abc", UpperHalfText(), L"Caf\u00E9 \u20AC \u00FF" + std::wstring(3000, L'x'),
                                L"a,b,,c"};
  for (const std::wstring& text : texts) {
    SCOPED_TRACE(testing::Message() << "text of " << text.size() << " characters");
    const std::wstring container = Compressed(*control.Get(), text);
    // The text form is the byte container, each byte one code-page character.
    EXPECT_EQ(container, CodePageText(CompressedBytes(*control.Get(), CodePageBytes(text))));
    Bstr input(container);
    Bstr output;
    LONG code = -1;
    ASSERT_EQ(control->StringUncompress(input.Get(), output.Address(), &code), S_OK);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output.Text(), text);
  }
}

TEST_F(VtableTest, BytesRoundTripWithLowerBoundZero) {
  Bytes everyValue;
  for (int b = 0; b < 256; ++b) everyValue.push_back(static_cast<std::uint8_t>(b));
  // The second input contains zero bytes and commas among all 256 values; the third is nothing but
  // zeros. Neither may end the data early.
  const Bytes inputs[] = {AsciiBytes("hello"), everyValue, Bytes(5000, 0)};
  for (const Bytes& bytes : inputs) {
    SCOPED_TRACE(testing::Message() << bytes.size() << " bytes");
    // The input may have any lower bound; the outputs start at 0.
    ByteSafeArray input(bytes, 7);
    ByteSafeArray container;
    LONG code = -1;
    ASSERT_EQ(control->ByteCompress(input.Address(), container.Address(), &code), S_OK);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(container.LowerBound(), 0);
    // Only the magic and the decimal length are checked here, such as ZUV5, for "hello" and
    // ZUV5000, for the zeros. The checksum field is left out.
    const Bytes header = AsciiBytes("ZUV" + std::to_string(bytes.size()) + ",");
    const Bytes content = container.Content().value_or(Bytes{});
    // Must hold before the next check, which would otherwise build a range beyond the end of the
    // content.
    ASSERT_GE(content.size(), header.size());
    EXPECT_EQ(Bytes(content.begin(), content.begin() + static_cast<long>(header.size())), header);
    ByteSafeArray output;
    ASSERT_EQ(control->ByteUncompress(container.Address(), output.Address(), &code), S_OK);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output.LowerBound(), 0);
    EXPECT_EQ(output.Content(), bytes);
    EXPECT_EQ(input.Content(), bytes) << "the input array changed";
  }
}

// Each ByteUncompress of one control gives exactly its own bytes, whatever the calls before
// it restored (longer, shorter, or a damaged container that failed halfway).
TEST_F(VtableTest, SuccessiveUncompressesEachGiveTheirOwnBytes) {
  // The header is the genuine one of "abc", but the payload is not, so the failure comes while
  // unpacking (code 3) and not while reading the header (code 2).
  const Bytes damaged = AsciiBytes("ZUV3,24A0126,abcdefgh");
  // An empty optional stands for the damaged container. The sizes go 6000, 5, 4000, damaged, 3000,
  // 9000, so the result shrinks, grows and follows a failure; bytes left from an earlier call
  // would show as a wrong length or letter.
  const std::optional<Bytes> steps[] = {Bytes(6000, 'a'), AsciiBytes("short"), Bytes(4000, 'b'),
                                        std::nullopt,     Bytes(3000, 'c'),    Bytes(9000, 'd')};
  for (const std::optional<Bytes>& bytes : steps) {
    SCOPED_TRACE(bytes ? std::to_string(bytes->size()) + " bytes" : "damaged");
    // The good containers are made by the same control inside the loop, so compressions alternate
    // with the uncompressions.
    ByteSafeArray container(bytes ? CompressedBytes(*control.Get(), *bytes) : damaged);
    ByteSafeArray output;
    LONG code = -1;
    ASSERT_EQ(control->ByteUncompress(container.Address(), output.Address(), &code), S_OK);
    EXPECT_EQ(code, bytes ? 0 : 3);
    // Covers both outcomes: after a success the content equals the bytes, and after the damaged
    // step the output still has no array, which equals the empty optional.
    EXPECT_EQ(output.Content(), bytes);
  }
}

// One array passed as both input and output (VB: o.ByteCompress a, a) receives the result.
TEST_F(VtableTest, OneArrayAsInputAndOutputReceivesTheResult) {
  const Bytes bytes = AsciiBytes("the same array both ways, the same array both ways");
  ByteSafeArray array(bytes);
  LONG code = -1;
  // The input must be read completely before the output replaces it, because both addresses lead
  // to the same array.
  ASSERT_EQ(control->ByteCompress(array.Address(), array.Address(), &code), S_OK);
  EXPECT_EQ(code, 0);
  // The expected value is built from bytes, since array now holds the container and no longer the
  // input.
  EXPECT_EQ(array.Content(), CompressedBytes(*control.Get(), bytes));
  ASSERT_EQ(control->ByteUncompress(array.Address(), array.Address(), &code), S_OK);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(array.Content(), bytes);
}

// A byte array that the caller then owns.
SAFEARRAY* NewByteArray(const Bytes& bytes, LONG lowerBound = 0) {
  ByteSafeArray holder(bytes, lowerBound);
  // Takes the pointer out and leaves null behind, so the holder has nothing to destroy when it
  // goes out of scope.
  return std::exchange(*holder.Address(), nullptr);
}

// A successful call replaces the output array only when it does not already hold the
// result: one that does stays the same array, with its own lower bound.
TEST_F(VtableTest, OutputArrayIsReplacedOnlyWhenItsContentChanges) {
  const Bytes bytes = AsciiBytes("abc");
  // Made in advance to prefill the first output. The comparison relies on equal input giving an
  // equal container in each call.
  const Bytes container = CompressedBytes(*control.Get(), bytes);
  // Two elements in each of two dimensions, both starting at 0: four bytes, but not in the
  // one-dimensional form of a result.
  const SAFEARRAYBOUND twoByTwo[] = {{2, 0}, {2, 0}};
  const struct {
    const char* name;
    // A function rather than a finished array, because each array is created when its case runs
    // and then handed to result.
    std::function<SAFEARRAY*()> make;
    bool kept;
  } outputs[] = {
      {"holds the container, lower bound 3", [&] { return NewByteArray(container, 3); }, true},
      {"holds other bytes", [] { return NewByteArray(AsciiBytes("other")); }, false},
      {"two-dimensional", [&] { return SafeArrayCreate(VT_UI1, 2, const_cast<SAFEARRAYBOUND*>(twoByTwo)); }, false},
  };
  for (const auto& output : outputs) {
    SCOPED_TRACE(output.name);
    ByteSafeArray input(bytes);
    ByteSafeArray result;
    *result.Address() = output.make();
    // The pointer is noted before the call, since equal content alone could not tell a kept array
    // from a fresh copy.
    SAFEARRAY* const before = result.Get();
    LONG code = -1;
    ASSERT_EQ(control->ByteCompress(input.Address(), result.Address(), &code), S_OK);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(result.Get() == before, output.kept);
    // The bound tells the same story as the pointer: the kept array still starts at 3, a newly
    // made one at 0.
    EXPECT_EQ(result.LowerBound(), output.kept ? 3 : 0);
    EXPECT_EQ(result.Content(), container);
  }
}

TEST_F(VtableTest, EachFormOfTheContainerIsAcceptedByTheOtherOperation) {
  // 131 characters, from both halves of the code page, so a conversion that only handles ASCII
  // would be noticed.
  const std::wstring text = UpperHalfText() + L"abc";
  ByteSafeArray fromText(CodePageBytes(Compressed(*control.Get(), text)));
  ByteSafeArray bytes;
  LONG code = -1;
  ASSERT_EQ(control->ByteUncompress(fromText.Address(), bytes.Address(), &code), S_OK);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(bytes.Content(), CodePageBytes(text));

  // The opposite direction: a container made by ByteCompress is turned into text and given to
  // StringUncompress.
  Bstr fromBytes(CodePageText(CompressedBytes(*control.Get(), CodePageBytes(text))));
  Bstr output;
  ASSERT_EQ(control->StringUncompress(fromBytes.Get(), output.Address(), &code), S_OK);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(output.Text(), text);
}

// One failing call: its result code, the event's message, and what the output holds after.
struct StringFailure {
  const char* name;
  bool compress;
  // A function of the control, because some inputs are real containers that must be compressed
  // first and then altered.
  std::function<std::wstring(_ZUVStringCompress&)> input;
  LONG code;
  const wchar_t* message;
  bool outputEmptied;  // else unchanged
};

// Changes the first occurrence only. The text must contain from: otherwise find gives npos and
// replace throws std::out_of_range.
std::wstring Replaced(std::wstring text, const std::wstring& from, const std::wstring& to) {
  return text.replace(text.find(from), from.size(), to);
}

TEST_F(VtableTest, StringFailuresReturnTheirCodeAndRaiseErrorCode) {
  // The returned lambda keeps its own copy of the text, since it is called long after the
  // parameter is gone.
  auto fixed = [](std::wstring text) { return [text](_ZUVStringCompress&) { return text; }; };
  auto ten = [](_ZUVStringCompress& c) { return Compressed(c, std::wstring(10, L'a')); };
  // Empty inputs (1) and unusable headers (2) leave the output alone; failures after unpacking has
  // begun (3 and 4) empty it. For ten letters, a declared 9 is too small and gives 3, while 11
  // gets as far as the checksum stage and gives 4. The last two cases have the right checksum
  // value in another spelling, so the spelling itself must match.
  const StringFailure failures[] = {
      {"empty string to compress", true, fixed(L""), 1, L"Empty string", false},
      {"empty string to uncompress", false, fixed(L""), 1, L"Empty string", false},
      {"lower-case magic", false, fixed(L"zuv3,24A0126,x"), 2, L"Invalid compressed string", false},
      {"shorter than 6 characters", false, fixed(L"ZUV3,"), 2, L"Invalid compressed string", false},
      {"no second comma", false, fixed(L"ZUV3,24A0126"), 2, L"Invalid compressed string", false},
      {"length not a number", false, fixed(L"ZUVx,24A0126,abc"), 2, L"Invalid compressed string", false},
      {"declared length 0", false, fixed(L"ZUV0,1,abc"), 2, L"Invalid compressed string", false},
      {"declared length one less", false, [&](_ZUVStringCompress& c) { return Replaced(ten(c), L"ZUV10,", L"ZUV9,"); },
       3, L"Damaged compressed string", true},
      {"declared length one more", false, [&](_ZUVStringCompress& c) { return Replaced(ten(c), L"ZUV10,", L"ZUV11,"); },
       4, L"CRC data error", true},
      {"lower-case checksum", false,
       [](_ZUVStringCompress& c) { return Replaced(Compressed(c, L"abc"), L"24A0126", L"24a0126"); }, 4,
       L"CRC data error", true},
      {"checksum with a leading zero", false,
       [](_ZUVStringCompress& c) { return Replaced(Compressed(c, L"abc"), L"24A0126", L"024A0126"); }, 4,
       L"CRC data error", true},
  };
  RecordingSink sink;
  Connection connection(*control.Get(), sink);
  for (const StringFailure& failure : failures) {
    SCOPED_TRACE(failure.name);
    // Built before the events are cleared, because making the input can call the same control.
    // Only the call under test may contribute to the count.
    Bstr input(failure.input(*control.Get()));
    // A recognisable old value, so an emptied output can be told from an untouched one.
    Bstr output(L"previous output");
    sink.events.clear();
    LONG code = -1;
    const HRESULT hr = failure.compress ? control->StringCompress(input.Get(), output.Address(), &code)
                                        : control->StringUncompress(input.Get(), output.Address(), &code);
    // A failing result code is not a failed call: a vtable client must look at code, not only at
    // the HRESULT.
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(code, failure.code);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].number, failure.code);
    EXPECT_EQ(sink.events[0].description, failure.message);
    EXPECT_EQ(output.Text(), failure.outputEmptied ? L"" : L"previous output");
  }
}

TEST_F(VtableTest, ByteFailuresReturnTheirCodeAndLeaveTheOutput) {
  struct ByteFailure {
    const char* name;
    bool compress;
    // An empty optional means a null array pointer, while Bytes{} means an array without elements.
    // Both are reported as code 5.
    std::optional<Bytes> input;
    LONG code;
  };
  const ByteFailure failures[] = {
      {"unallocated array to compress", true, std::nullopt, 5},
      {"array without elements to compress", true, Bytes{}, 5},
      {"unallocated array to uncompress", false, std::nullopt, 5},
      {"wrong magic", false, AsciiBytes("ZUX3,24A0126,abc"), 2},
      {"damaged payload", false, AsciiBytes("ZUV3,24A0126,abcdefgh"), 3},
  };
  // Indexed by the result code, so code 5 finds "Input byte array is empty". The first entry is
  // never expected here and only keeps the positions right.
  const wchar_t* messages[] = {L"No error",
                               L"Empty string",
                               L"Invalid compressed string",
                               L"Damaged compressed string",
                               L"CRC data error",
                               L"Input byte array is empty"};
  RecordingSink sink;
  Connection connection(*control.Get(), sink);
  for (const ByteFailure& failure : failures) {
    SCOPED_TRACE(failure.name);
    // The two cases need different constructors, and the pointer lets one variable hold either.
    auto input = failure.input ? std::make_unique<ByteSafeArray>(*failure.input) : std::make_unique<ByteSafeArray>();
    ByteSafeArray output(AsciiBytes("previous"));
    SAFEARRAY* before = output.Get();
    sink.events.clear();
    LONG code = -1;
    const HRESULT hr = failure.compress ? control->ByteCompress(input->Address(), output.Address(), &code)
                                        : control->ByteUncompress(input->Address(), output.Address(), &code);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(code, failure.code);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].number, failure.code);
    EXPECT_EQ(sink.events[0].description, messages[failure.code]);
    // The array must be the very same one, not an equal copy. This also holds for the damaged
    // payload, code 3, where StringUncompress empties its output instead.
    EXPECT_EQ(output.Get(), before);
    EXPECT_EQ(output.Content(), AsciiBytes("previous"));
  }
}

TEST_F(VtableTest, SuccessRaisesNoEvent) {
  RecordingSink sink;
  Connection connection(*control.Get(), sink);
  // The returned containers are not needed. Both helpers check for code 0 themselves, so the empty
  // event list really belongs to two successful calls.
  Compressed(*control.Get(), L"abc");
  CompressedBytes(*control.Get(), AsciiBytes("abc"));
  EXPECT_TRUE(sink.events.empty());
}

TEST_F(VtableTest, WhatAHandlerWritesIntoItsArgumentsChangesNothing) {
  // This sink writes into the event arguments it receives. The second one must still get the
  // original number and text, and neither the result code nor the output may change.
  RecordingSink writer(true);
  RecordingSink reader;
  Connection writerConnection(*control.Get(), writer);
  Connection readerConnection(*control.Get(), reader);
  // A Bstr without text counts as the empty string, which is the simplest way to provoke an event.
  Bstr empty;
  Bstr output(L"kept");
  LONG code = -1;
  ASSERT_EQ(control->StringCompress(empty.Get(), output.Address(), &code), S_OK);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(output.Text(), L"kept");
  ASSERT_EQ(writer.events.size(), 1u);
  ASSERT_EQ(reader.events.size(), 1u);
  EXPECT_EQ(reader.events[0].number, 1);
  EXPECT_EQ(reader.events[0].description, L"Empty string");
}

TEST_F(VtableTest, ControlNameIsTheApplicationTitle) {
  Bstr name;
  ASSERT_EQ(control->ControlName(name.Address()), S_OK);
  EXPECT_EQ(name.Text(), ZUV_TEST_APPLICATION_TITLE);
}

// The cache folder cannot be made below a file: error 5001 reaches the caller with its
// error object; no result code, no event, output unchanged.
class EngineUnavailableTest : public ControlTest {
 protected:
  // Both variables are redirected before the base SetUp, so the control finds no usable temporary
  // folder through either. Each old value is saved before it is overwritten, and a missing
  // variable is remembered as an empty text.
  void SetUp() override {
    for (const wchar_t* name : {L"TMP", L"TEMP"}) {
      wchar_t value[MAX_PATH] = {};
      saved_.emplace_back(name, GetEnvironmentVariableW(name, value, MAX_PATH) ? value : L"");
      SetEnvironmentVariableW(name, L"C:\\windows\\system32\\kernel32.dll");
    }
    ControlTest::SetUp();
  }
  void TearDown() override {
    // The control is released first and the environment restored afterwards, so other tests in the
    // process get their folders back.
    ControlTest::TearDown();
    for (const auto& [name, value] : saved_) SetEnvironmentVariableW(name.c_str(), value.c_str());
  }

 private:
  std::vector<std::pair<std::wstring, std::wstring>> saved_;
};

TEST_F(EngineUnavailableTest, ErrorReachesTheCallerWithItsErrorObject) {
  RecordingSink sink;
  Connection connection(*control.Get(), sink);
  Ptr<ISupportErrorInfo> support;
  // A client has to ask this before relying on GetErrorInfo; without a yes, the thread's error
  // object might come from some unrelated call.
  ASSERT_EQ(control->QueryInterface(IID_ISupportErrorInfo, support.OutVoid()), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID__ZUVStringCompress), S_OK);

  Bstr input(L"abc");
  Bstr output(L"kept");
  LONG code = -1;
  // The same 0x800A1389 that IDispatch reports in scode, here as the HRESULT itself.
  EXPECT_EQ(control->StringCompress(input.Get(), output.Address(), &code),
            MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 5001));
  Ptr<IErrorInfo> info;
  // Fetching the error object also removes it from the thread, and a later COM call could replace
  // it, so it is read right after the failing call.
  ASSERT_EQ(GetErrorInfo(0, info.Out()), S_OK);
  Bstr source;
  Bstr description;
  info->GetSource(source.Address());
  info->GetDescription(description.Address());
  EXPECT_EQ(source.Text(), L"ZUVStringCompress130.ZUVStringCompress");
  EXPECT_EQ(description.Text(), L"Unexpected error , please contact the developer " ZUV_TEST_CONTACT_EMAIL);
  EXPECT_EQ(output.Text(), L"kept");
  // Still the initial -1: an unexpected error travels only through the HRESULT and the error
  // object, unlike the numbered failures.
  EXPECT_EQ(code, -1);
  EXPECT_TRUE(sink.events.empty());

  ByteSafeArray bytes(AsciiBytes("abc"));
  ByteSafeArray container;
  // A second call on the same control fails in the same way, so the first failure has not left it
  // looking ready for use.
  EXPECT_EQ(control->ByteCompress(bytes.Address(), container.Address(), &code),
            MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 5001));
  // The output began without an array and must not have been given one, not even an empty one.
  EXPECT_EQ(container.Get(), nullptr);
}

}  // namespace
}  // namespace zuv::com_test
