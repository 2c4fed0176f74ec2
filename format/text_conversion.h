// The control's Text and its code-page bytes: on Windows UTF-16 through the system's ANSI
// code page, elsewhere UTF-8 through Windows-1252 (code_page.h). One character is one
// byte, so a container's bytes and its text form carry the same data.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv/text.h"
#include "zuv/control_error.h"

namespace zuv::format {

// A character outside the code page becomes the code page's default character.
std::vector<std::uint8_t> TextToCodePage(const Text& text);
Text CodePageToText(std::span<const std::uint8_t> bytes);

// Text from and to UTF-8, for callers that hold UTF-8 (the C interface).
Text Utf8ToText(std::string_view text);
std::string TextToUtf8(const Text& text);

// Whether the system's code page has one byte per character, as the control needs.
bool CodePageIsSingleByte();
// Error 5002, raised when it has not.
ControlError MultiByteCodePageError();

}  // namespace zuv::format
