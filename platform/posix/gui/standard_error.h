// Where forms and message boxes go when there is no display.
#pragma once

#include <string>

namespace platform::gui {

// Writes text to standard error in one piece, so it is not interleaved with other output.
void WriteToStandardError(const std::string& text);

}  // namespace platform::gui
