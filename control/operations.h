// The compress and uncompress sequences behind the control's four operations: the
// engine's codec calls, the checksum, and the container around the engine's output.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/engine_proxy.h"

namespace zuv::control {

// The container of n input bytes (n at least 1), or nothing when the engine could not
// compress them. Throws ControlError 6 when n is more than a container can declare
// (2,147,483,647 bytes).
std::optional<std::vector<std::uint8_t>> CompressToContainer(host::EngineProxy& engine,
                                                             std::span<const std::uint8_t> input);

// Result code 0 (output filled), 2 not a well-formed container (or a failure caught while
// working on it), 3 the payload does not inflate, 4 the checksum does not match. output's
// memory is reused where its capacity fits the restored bytes (at most twice their room);
// on a failure output is left holding anything (callers pass a buffer they do not show).
std::int32_t UncompressContainer(host::EngineProxy& engine, std::span<const std::uint8_t> container,
                                 std::vector<std::uint8_t>& output);
// The same with the restored bytes in a string, for the text forms to turn into text in
// place where they can.
std::int32_t UncompressContainer(host::EngineProxy& engine, std::span<const std::uint8_t> container,
                                 std::string& output);

}  // namespace zuv::control
