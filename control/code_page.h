// Text and bytes: the control stores text as single-byte code-page characters, one byte
// per character, so that a container's text form carries every byte value.
//
// On Linux the text is UTF-8 and the code page Windows-1252, in which the five bytes it
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters with
// the same numbers. Every byte thus converts to a character and back unchanged.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::control {

// A character outside the code page (or a malformed UTF-8 sequence) becomes '?'.
std::vector<std::uint8_t> Utf8ToCodePage(std::string_view text);
std::string CodePageToUtf8(std::span<const std::uint8_t> bytes);

// True when text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace zuv::control
