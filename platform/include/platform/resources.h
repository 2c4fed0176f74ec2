// The resources a library image carries inside itself (Windows: the module's own
// resources, found by type and id; elsewhere a table of our own filled by the build).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace platform {

inline constexpr std::uint16_t kRawDataResource = 10;  // RCDATA

// The bytes of the resource of this type and id in the image that holds this code.
std::optional<std::span<const std::uint8_t>> FindOwnResource(std::uint16_t type, std::uint16_t id);

// Where the build embeds resources itself (not Windows): called once per resource by
// the generated table when the image is loaded.
void RegisterResource(std::uint16_t type, std::uint16_t id, const std::uint8_t* data, std::size_t size);

}  // namespace platform
