// The About form Form1: the maker's name, links to its web page and to a mail message,
// a description of the control and an Exit button.
#pragma once

#include <string>

#include "platform/modal_form.h"

namespace zuv::control {

// The text of Text1, exactly.
inline constexpr char kAboutDescription[] =
    "ActiveX OCX to compress strings or array of bytes , the compression method is the same used in gzip , zlib "
    "and zip files , the speed execution is lightning fast and the control very easy to use , any error is "
    "reported in an event\r\n";

// Form1 with title as caption. Label2 shows and opens webAddress; Label4 shows
// mailAddress and opens a new mail message to it. Positions and sizes in twips.
platform::FormDescription Form1(const std::string& title, const std::string& webAddress,
                                const std::string& mailAddress);

}  // namespace zuv::control
