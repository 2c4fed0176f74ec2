// What a control takes from its surroundings, for the project's own hosts and tests: the
// engine host's system services and the code-page question. The defaults are the real ones.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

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

// ByteUncompress for a host that keeps its outputs (the C interface): the restored bytes go
// into output, in its memory where that fits them (a buffer of an earlier call, so that its
// pages are not mapped and filled again). The same codes and ErrorCode events; on a
// failure output holds anything.
std::int32_t ByteUncompressReusing(ZUVStringCompress& control, std::span<const std::uint8_t> input,
                                   std::vector<std::uint8_t>& output);

}  // namespace zuv::control
