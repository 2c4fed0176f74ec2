// The control's text type.
//
// Text is stored as single-byte code-page characters (one byte per character), so that a
// container's text form round-trips:
// - On Windows, Text is UTF-16 (as a BSTR holds it), converted through the system's ANSI
//   code page, such as Windows-1252; a character outside the code page becomes the code
//   page's default character.
// - Elsewhere, Text is UTF-8, stored as Windows-1252 bytes (the five bytes that code page
//   leaves undefined stand for U+0081, U+008D, U+008F, U+0090, U+009D); a character
//   outside the code page becomes "?".
#pragma once

#include <string>

namespace zuv {

#if defined(_WIN32)
using Text = std::wstring;  // UTF-16
#else
using Text = std::string;  // UTF-8
#endif

}  // namespace zuv
