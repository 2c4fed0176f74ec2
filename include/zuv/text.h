// The control's text type: UTF-8 std::string on every system, so that portable code needs
// no other. The string operations also take std::string_view, copying nothing before the
// conversion, and on Windows UTF-16 std::wstring for callers that hold it (BSTR).
//
// Text is stored as single-byte code-page characters (one byte per character), so that a
// container's text form round-trips:
// - On Windows, through the system's ANSI code page, such as Windows-1252; a character
//   outside the code page becomes the code page's default character.
// - Elsewhere, as Windows-1252 bytes (the five bytes that code page leaves undefined stand
//   for U+0081, U+008D, U+008F, U+0090, U+009D); a character outside the code page becomes
//   "?".
#pragma once

#include <string>

namespace zuv {

using Text = std::string;  // UTF-8

}  // namespace zuv
