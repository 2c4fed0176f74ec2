// What a control takes from its surroundings, for the project's own hosts and tests: the
// engine host's system services and the code-page question. The defaults are the real ones.
#pragma once

#include <functional>
#include <memory>

#include "format/text_conversion.h"
#include "host/host_environment.h"
#include "zuv/ZUVStringCompress.h"

namespace zuv::control {

struct ControlServices {
  std::shared_ptr<host::HostEnvironment> environment = host::SystemEnvironment();
  // Whether the system's code page has one byte per character, as the control's text needs.
  std::function<bool()> codePageIsSingleByte = format::CodePageIsSingleByte;
};

// A control over the given services.
std::unique_ptr<ZUVStringCompress> MakeControl(ControlServices services);

}  // namespace zuv::control
