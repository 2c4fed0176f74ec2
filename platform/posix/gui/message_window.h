// A modal message box: the text, an OK button, the caption as title, no icon.
#pragma once

namespace zuvgui {

void ShowMessage(const char* caption, const char* text);

}  // namespace zuvgui
