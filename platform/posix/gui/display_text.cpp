/*
 * Copies a text without its '\r' bytes: "a\r\nb" becomes "a\nb", null becomes empty.
 */
#include "platform/posix/gui/display_text.h"

namespace zuvgui {

std::string WithoutCarriageReturns(const char* text) {
  std::string result;
  if (!text) return result;
  for (const char* c = text; *c; ++c)
    if (*c != '\r') result += *c;
  return result;
}

}  // namespace zuvgui
