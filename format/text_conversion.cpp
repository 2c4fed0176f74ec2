#include "format/text_conversion.h"

#include <utility>

#if defined(_WIN32)
#include "platform/ansi_text.h"
#else
#include "format/code_page.h"
#endif

namespace zuv::format {

#if defined(_WIN32)

std::vector<std::uint8_t> TextToCodePage(std::string_view text) {
  return platform::WideToAnsi(platform::Utf8ToWide(text));
}
Text CodePageToText(std::span<const std::uint8_t> bytes) { return platform::WideToUtf8(platform::AnsiToWide(bytes)); }
Text CodePageToText(std::string&& bytes) {
  return CodePageToText(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}
std::vector<std::uint8_t> WideTextToCodePage(std::wstring_view text) { return platform::WideToAnsi(text); }
std::wstring CodePageToWideText(std::span<const std::uint8_t> bytes) { return platform::AnsiToWide(bytes); }
bool CodePageIsSingleByte() { return platform::AnsiCodePageIsSingleByte(); }

#else

std::vector<std::uint8_t> TextToCodePage(std::string_view text) { return Utf8ToCodePage(text); }
Text CodePageToText(std::span<const std::uint8_t> bytes) { return CodePageToUtf8(bytes); }
// Moving lets the conversion reuse the buffer, so callers must not rely on the old contents
// afterwards.
Text CodePageToText(std::string&& bytes) { return CodePageToUtf8(std::move(bytes)); }
// Windows-1252 is.
bool CodePageIsSingleByte() { return true; }

#endif

// Only builds the error; throwing it is left to the caller.
ControlError MultiByteCodePageError() {
  return ControlError(kErrorMultiByteCodePage,
                      "The system's ANSI code page is not a single-byte code page; ZUVStringCompress needs one such as "
                      "Windows-1252");
}

}  // namespace zuv::format
