#include "engine/compression_level.h"

#include <atomic>

namespace zuv::engine {
namespace {

constexpr std::uint32_t kHighestLevel = 9;
std::atomic<std::int32_t> g_level{6};

bool TakeLevel(std::uint32_t level) {
  if (level > kHighestLevel) return false;
  g_level.store(static_cast<std::int32_t>(level));
  return true;
}

}  // namespace

std::int32_t CompressionLevel() { return g_level.load(); }

std::int32_t SetCompressionLevelCommand(std::uint32_t level) { return TakeLevel(level) ? 0 : 1; }

std::int32_t SetCompressionLevelExport(std::uint32_t level) {
  return TakeLevel(level) ? static_cast<std::int32_t>(level) : 10;
}

}  // namespace zuv::engine
