// Modal message boxes: OK button only, no icon.
#pragma once

#include <string>

namespace platform {

// Shows text in a modal box with caption as its title and returns when it is closed.
// Where no display is available, the text goes to standard error as one line.
void ShowMessageBox(const std::string& caption, const std::string& text);

}  // namespace platform
