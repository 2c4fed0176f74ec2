// UTF-8 text and Windows-1252 bytes, one byte per character: the control's text outside
// Windows (text_conversion.h, which Windows serves with its ANSI code page instead), and
// everywhere the engine host's command names and the engine session's texts.
//
// The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for
// the control characters with the same numbers. Every byte thus converts to a character
// and back unchanged.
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
