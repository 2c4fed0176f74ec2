/*
 * Converts between UTF-16 and either the system's ANSI code page or UTF-8. The public functions
 * choose the code page and flags; ToWide and FromWide measure first, then convert into a buffer of
 * exactly that size, and throw when the text cannot be measured.
 */
#include "platform/ansi_text.h"

#include <windows.h>

#include <limits>
#include <stdexcept>

namespace platform {
namespace {

// The conversion functions count in int.
int LengthOf(std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw std::length_error("text too long to convert");
  }
  return static_cast<int>(size);
}

// Converts with one call for the size and one for the characters.
std::wstring ToWide(UINT codePage, const char* text, std::size_t size) {
  // The system call treats a length of 0 as an error, so empty text is answered here.
  if (size == 0) return {};
  const int length = LengthOf(size);
  // With an explicit length no terminator is counted: the two UTF-8 bytes of "é" need 1 wide
  // character.
  const int needed = MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
  if (needed <= 0) throw std::runtime_error("text conversion failed");
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(codePage, 0, text, length, wide.data(), needed);
  return wide;
}

template <typename Bytes>
Bytes FromWide(UINT codePage, DWORD flags, std::wstring_view text) {
  if (text.empty()) return {};
  const int length = LengthOf(text.size());
  const int needed = WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) throw std::runtime_error("text conversion failed");
  Bytes bytes(static_cast<std::size_t>(needed), 0);
  WideCharToMultiByte(codePage, flags, text.data(), length, reinterpret_cast<char*>(bytes.data()), needed, nullptr,
                      nullptr);
  return bytes;
}

}  // namespace

bool AnsiCodePageIsSingleByte() {
  CPINFO info{};
  // A double-byte code page such as 932 reports 2.
  return GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 1;
}

std::vector<std::uint8_t> WideToAnsi(std::wstring_view text) {
  // Without this flag a character missing from the code page could become a lookalike; now it
  // becomes the default character.
  return FromWide<std::vector<std::uint8_t>>(CP_ACP, WC_NO_BEST_FIT_CHARS, text);
}

std::wstring AnsiToWide(std::span<const std::uint8_t> bytes) {
  return ToWide(CP_ACP, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::wstring Utf8ToWide(std::string_view text) { return ToWide(CP_UTF8, text.data(), text.size()); }

// The flags stay 0 because the system rejects WC_NO_BEST_FIT_CHARS for UTF-8.
std::string WideToUtf8(std::wstring_view text) { return FromWide<std::string>(CP_UTF8, 0, text); }

}  // namespace platform
