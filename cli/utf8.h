// UTF-8 validation of --text input.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace zuv::cli {

// The offset of the first byte that does not belong to a well-formed UTF-8 sequence
// (overlong forms, surrogates and values past U+10FFFF are not well-formed); no value
// when the whole text is well-formed.
std::optional<std::size_t> FirstInvalidUtf8Byte(std::string_view text);

}  // namespace zuv::cli
