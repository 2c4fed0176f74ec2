// Texts as the toolkit shows them.
#pragma once

#include <string>

namespace zuvgui {

// text with its carriage returns left out: the toolkit breaks lines at line feeds alone.
std::string WithoutCarriageReturns(const char* text);

}  // namespace zuvgui
