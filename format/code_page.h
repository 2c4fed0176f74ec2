// UTF-8 text and Windows-1252 bytes, one byte per character: the control's text outside
// Windows (text_conversion.h, which Windows serves with its ANSI code page instead), and
// everywhere the engine host's command names and the engine session's texts.
//
// The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for
// the control characters with the same numbers. Every byte thus converts to a character
// and back unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::format {

// A character outside the code page (or a malformed UTF-8 sequence) becomes '?'.
std::vector<std::uint8_t> Utf8ToCodePage(std::string_view text);
std::string CodePageToUtf8(std::span<const std::uint8_t> bytes);
// The same for bytes held in a string: bytes that are all ASCII are their own UTF-8 and
// come back as they are, without a copy.
std::string CodePageToUtf8(std::string&& bytes);

// The offset of the first byte that does not belong to a well-formed UTF-8 sequence
// (overlong forms, surrogates and values past U+10FFFF are not well-formed); no value
// when the whole text is well-formed.
std::optional<std::size_t> FirstInvalidUtf8Byte(std::string_view text);

}  // namespace zuv::format
