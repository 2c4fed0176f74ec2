// Differential: the control's two uncompress operations, with the real engine, against a
// reading of the container rules of its own. The input is the container: ByteUncompress
// takes its bytes, StringUncompress the same bytes as text (CodePageToText); both must give
// the result code the rules give, and on success the bytes they give.
//
// The rules (docs/container-format.md):
//  2  not "ZUV" first; fewer than 6 characters; no comma after the magic; the text before
//     it is not a 32-bit signed number (blanks around it and a sign allowed); no second
//     comma; a length of 0 or less; nothing after the second comma;
//  3  the payload is no zlib stream that inflates into L bytes (the declared length);
//  4  the checksum of the L bytes (the inflated data, blanks after it up to L), in
//     upper-case hexadecimal without leading zeros, is not the text between the commas;
//  0  otherwise, with those L bytes as the output.
// A declared length beyond what the payload could ever inflate to (1032 × its size + 1032)
// is a checksum mismatch when the stream inflates at all, and 3 when it does not; the rules
// here allocate no more than the control does.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "control/control_services.h"
#include "format/text_conversion.h"
#include "host/host_environment.h"
#include "platform/resources.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/support/reference_checksum.h"
#include "zuv/ZUVStringCompress.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The system's services, but for the engine image (the engine the build made, as the
// control library carries it), a temporary folder of this process's own for the cache, and
// message boxes, which only a broken set-up shows.
class FuzzEnvironment : public zuv::host::HostEnvironment {
 public:
  std::optional<Bytes> FindOwnResource(std::uint16_t type, std::uint16_t id) override {
    if (type != platform::kRawDataResource || id != zuv::host::kEngineImageId) return std::nullopt;
    return zuv::fuzz::ReadWholeFile(ZUV_FUZZ_ENGINE_FILE);
  }
  std::optional<std::string> GetTemporaryFolder(std::uint32_t longest) override {
    const std::string& folder = zuv::fuzz::PrivateFolder::Path();
    if (folder.size() > longest) return std::nullopt;
    return folder;
  }
  void ShowMessageBox(const std::string& caption, const std::string& text) override {
    std::fprintf(stderr, "message box during fuzzing: %s: %s\n", caption.c_str(), text.c_str());
    std::abort();
  }
};

// The control, made once, counting its ErrorCode events.
struct Control {
  Control() {
    control->OnErrorCode([this](std::int32_t& number, std::string&) {
      ++events;
      lastNumber = number;
    });
  }
  std::unique_ptr<zuv::ZUVStringCompress> control = zuv::control::MakeControl({std::make_shared<FuzzEnvironment>()});
  int events = 0;  // since the last operation began
  std::int32_t lastNumber = 0;
};

Control& TheControl() {
  static Control made;
  return made;
}

// --- The rules ---------------------------------------------------------------------------

constexpr std::int32_t kWellFormed = -1;  // no result yet: the header holds

// Blanks around, then an optional sign and at least one decimal digit; within 32 bits.
std::optional<std::int64_t> LengthOf(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = std::min<std::int64_t>(value * 10 + (c - '0'), std::int64_t{1} << 40);  // far past 32 bits stays far
  }
  value = negative ? -value : value;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return value;
}

struct Header {
  std::int64_t length = 0;
  std::string checksumText;
  std::span<const std::uint8_t> payload;
};

std::int32_t ReadHeader(std::span<const std::uint8_t> container, Header& header) {
  const std::string_view text(reinterpret_cast<const char*>(container.data()), container.size());
  if (!text.starts_with("ZUV") || text.size() < 6) return 2;
  const std::size_t firstComma = text.find(',', 3);
  if (firstComma == std::string_view::npos) return 2;
  const std::optional<std::int64_t> length = LengthOf(text.substr(3, firstComma - 3));
  if (!length) return 2;
  const std::size_t secondComma = text.find(',', firstComma + 1);
  if (secondComma == std::string_view::npos) return 2;
  if (*length <= 0 || secondComma + 1 == text.size()) return 2;
  header.length = *length;
  header.checksumText = std::string(text.substr(firstComma + 1, secondComma - firstComma - 1));
  header.payload = container.subspan(secondComma + 1);
  return kWellFormed;
}

// zlib's one-shot uncompress into exactly capacity bytes filled with blanks beforehand.
std::optional<Bytes> InflateInto(std::span<const std::uint8_t> payload, std::size_t capacity) {
  Bytes out(capacity, 0x20);
  uLongf length = static_cast<uLongf>(capacity);
  if (uncompress(out.data(), &length, payload.data(), static_cast<uLong>(payload.size())) != Z_OK) return std::nullopt;
  return out;
}

// Upper-case hexadecimal without leading zeros, as containers store it.
std::string ChecksumTextOf(std::span<const std::uint8_t> bytes) {
  const auto value = static_cast<std::uint32_t>(zuv::testing::ReferenceChecksum(bytes));
  if (value == 0) return "0";
  std::string text;
  for (std::uint32_t rest = value; rest != 0; rest >>= 4) text.insert(text.begin(), "0123456789ABCDEF"[rest & 15]);
  return text;
}

std::int32_t Expected(std::span<const std::uint8_t> container, Bytes& output) {
  Header header;
  if (const std::int32_t code = ReadHeader(container, header); code != kWellFormed) return code;
  const std::uint64_t largest = std::min<std::uint64_t>(std::uint64_t{1032} * header.payload.size() + 1032,
                                                        std::numeric_limits<std::int32_t>::max());
  const auto length = static_cast<std::uint64_t>(header.length);
  if (length > largest) return InflateInto(header.payload, static_cast<std::size_t>(largest)) ? 4 : 3;
  std::optional<Bytes> restored = InflateInto(header.payload, static_cast<std::size_t>(length));
  if (!restored) return 3;
  if (ChecksumTextOf(*restored) != header.checksumText) return 4;
  output = std::move(*restored);
  return 0;
}

// --- The checks --------------------------------------------------------------------------

[[noreturn]] void Fail(const char* operation, const char* what, std::int32_t code, std::int32_t expected) {
  std::fprintf(stderr, "%s: %s (result %d, the rules give %d)\n", operation, what, code, expected);
  std::abort();
}

// A failure raises one ErrorCode event carrying its code (all of them below 6), success none.
void CheckEvents(const char* operation, const Control& c, std::int32_t code) {
  if (c.events != (code == 0 ? 0 : 1) || (code != 0 && c.lastNumber != code)) {
    Fail(operation, "not one ErrorCode event with the code for a failure, or not none for success", code, code);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Control& c = TheControl();
  const std::span<const std::uint8_t> container(data, size);
  Bytes expectedOutput;
  const std::int32_t expected = size == 0 ? -1 : Expected(container, expectedOutput);

  // ByteUncompress leaves its output alone unless it succeeds.
  const Bytes untouched = {'u', 'n', 't', 'o', 'u', 'c', 'h', 'e', 'd'};
  zuv::ByteArray bytesOut = untouched;
  c.events = 0;
  const std::int32_t byteCode = c.control->ByteUncompress(container, bytesOut);
  const std::int32_t byteExpected = size == 0 ? 5 : expected;
  if (byteCode != byteExpected) Fail("ByteUncompress", "wrong result", byteCode, byteExpected);
  CheckEvents("ByteUncompress", c, byteCode);
  if (bytesOut != (byteCode == 0 ? expectedOutput : untouched))
    Fail("ByteUncompress", "wrong output", byteCode, expected);

  // StringUncompress empties its output on codes 3 and 4, and leaves it alone on the others.
  const zuv::Text textIn = zuv::format::CodePageToText(container);
  const zuv::Text untouchedText = "untouched";
  zuv::Text textOut = untouchedText;
  c.events = 0;
  const std::int32_t textCode = c.control->StringUncompress(textIn, textOut);
  const std::int32_t textExpected = size == 0 ? 1 : expected;
  if (textCode != textExpected) Fail("StringUncompress", "wrong result", textCode, textExpected);
  CheckEvents("StringUncompress", c, textCode);
  const zuv::Text textWanted = textCode == 0                    ? zuv::format::CodePageToText(expectedOutput)
                               : textCode == 3 || textCode == 4 ? zuv::Text()
                                                                : untouchedText;
  if (textOut != textWanted) Fail("StringUncompress", "wrong output", textCode, expected);
  return 0;
}
