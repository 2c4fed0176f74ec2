// UTF-8 as the control's Text (UTF-16 on Windows), for literals handed to the string
// operations and compared with their output. For suites that link the format library.
#pragma once

#include <string_view>

#include "format/text_conversion.h"

namespace zuv::testing {

inline zuv::Text T(std::string_view utf8) { return zuv::Text(utf8); }

}  // namespace zuv::testing
