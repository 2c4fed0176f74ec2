// Windows text conversions: UTF-16 text to and from the system's ANSI code page, and to
// and from UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when every character of the ANSI code page is one byte (GetCPInfo on CP_ACP).
bool AnsiCodePageIsSingleByte();

// The text in the ANSI code page (WideCharToMultiByte, CP_ACP). A character the code page
// lacks becomes the code page's default character; no look-alike is substituted.
std::vector<std::uint8_t> WideToAnsi(std::wstring_view text);
// The bytes as text (MultiByteToWideChar, CP_ACP): one character per byte under a
// single-byte code page.
std::wstring AnsiToWide(std::span<const std::uint8_t> bytes);

// UTF-8 to UTF-16 and back (CP_UTF8); a malformed sequence becomes U+FFFD.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

}  // namespace platform
