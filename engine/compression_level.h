// CompressionLevel: the deflate level of file compression jobs, 0 to 9, 6 at load.
#pragma once

#include <cstdint>

namespace zuv::engine {

std::int32_t CompressionLevel();

// "compressionlevel": 0 when the level (as unsigned) is at most 9 and was taken, else 1.
std::int32_t SetCompressionLevelCommand(std::uint32_t level);

// The export complevel: the level itself when taken, 10 when refused.
std::int32_t SetCompressionLevelExport(std::uint32_t level);

}  // namespace zuv::engine
