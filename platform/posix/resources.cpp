/*
 * Keeps one process-wide table of byte blocks, which RegisterResource fills and FindOwnResource
 * searches from the front, both under the same mutex.
 */
#include "platform/resources.h"

#include <mutex>
#include <vector>

namespace platform {
namespace {

struct Resource {
  std::uint16_t type;
  std::uint16_t id;
  std::span<const std::uint8_t> bytes;
};

std::mutex g_mutex;
// Built on first use, so a static initializer elsewhere can register before this file's own
// globals are reached.
std::vector<Resource>& Table() {
  static std::vector<Resource> table;
  return table;
}

}  // namespace

std::optional<std::span<const std::uint8_t>> FindOwnResource(std::uint16_t type, std::uint16_t id) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const Resource& resource : Table()) {
    if (resource.type == type && resource.id == id) return resource.bytes;
  }
  return std::nullopt;
}

void RegisterResource(std::uint16_t type, std::uint16_t id, const std::uint8_t* data, std::size_t size) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Only the pointer and size are stored, so the bytes must outlive every lookup.
  Table().push_back(Resource{type, id, std::span<const std::uint8_t>(data, size)});
}

}  // namespace platform
