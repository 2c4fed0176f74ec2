#include "text_conversion.h"

#if defined(_WIN32)
#include "platform/ansi_text.h"
#else
#include "code_page.h"
#endif

namespace zuv::format {

#if defined(_WIN32)

std::vector<std::uint8_t> TextToCodePage(const Text& text) { return platform::WideToAnsi(text); }
Text CodePageToText(std::span<const std::uint8_t> bytes) { return platform::AnsiToWide(bytes); }
Text Utf8ToText(std::string_view text) { return platform::Utf8ToWide(text); }
std::string TextToUtf8(const Text& text) { return platform::WideToUtf8(text); }
bool CodePageIsSingleByte() { return platform::AnsiCodePageIsSingleByte(); }

#else

std::vector<std::uint8_t> TextToCodePage(const Text& text) { return Utf8ToCodePage(text); }
Text CodePageToText(std::span<const std::uint8_t> bytes) { return CodePageToUtf8(bytes); }
Text Utf8ToText(std::string_view text) { return Text(text); }
std::string TextToUtf8(const Text& text) { return text; }
// Windows-1252 is.
bool CodePageIsSingleByte() { return true; }

#endif

ControlError MultiByteCodePageError() {
  return ControlError(kErrorMultiByteCodePage,
                      "The system's ANSI code page is not a single-byte code page; ZUVStringCompress needs one such as "
                      "Windows-1252");
}

}  // namespace zuv::format
