// The control's Text (UTF-8) and its code-page bytes: on Windows through the system's ANSI
// code page, elsewhere through Windows-1252 (code_page.h). One character is one byte, so a
// container's bytes and its text form carry the same data.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv/control_error.h"
#include "zuv/text.h"

namespace zuv::format {

// A character outside the code page becomes the code page's default character.
std::vector<std::uint8_t> TextToCodePage(std::string_view text);
Text CodePageToText(std::span<const std::uint8_t> bytes);
// The same for bytes held in a string, which may become the text itself (ASCII outside
// Windows).
Text CodePageToText(std::string&& bytes);

#if defined(_WIN32)
// The same for UTF-16 text, straight through the ANSI code page.
std::vector<std::uint8_t> WideTextToCodePage(std::wstring_view text);
std::wstring CodePageToWideText(std::span<const std::uint8_t> bytes);
#endif

// Whether the system's code page has one byte per character, as the control needs.
bool CodePageIsSingleByte();
// Error 5002, raised when it has not.
ControlError MultiByteCodePageError();

}  // namespace zuv::format
