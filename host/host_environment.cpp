#include "host/host_environment.h"

#include "format/checksum.h"
#include "host/message_boxes.h"
#include "platform/file_system.h"
#include "platform/resources.h"

namespace zuv::host {

std::optional<std::vector<std::uint8_t>> HostEnvironment::FindOwnResource(std::uint16_t type, std::uint16_t id) {
  const auto bytes = platform::FindOwnResource(type, id);
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

const EngineImage* HostEnvironment::OwnEngineImage() {
  // Concurrent first callers wait here until the read ends. A missing resource is remembered too,
  // so later calls return nullptr without looking again; an exception leaves the flag unset and
  // the next call retries.
  std::call_once(imageRead_, [this] {
    auto bytes = FindOwnResource(platform::kRawDataResource, kEngineImageId);
    if (!bytes) return;
    // Must come before the move below, which takes the bytes away.
    const std::int32_t checksum = format::Checksum(*bytes);
    image_ = EngineImage{std::move(*bytes), checksum};
  });
  // The pointer refers into this object and is valid only while the environment lives.
  return image_ ? &*image_ : nullptr;
}

void HostEnvironment::ShowMessageBox(const std::string& caption, const std::string& text) {
  // Goes through ShowHostMessage, not straight to the platform, so an installed handler receives
  // the box.
  ShowHostMessage(caption, text);
}

std::optional<std::string> HostEnvironment::GetTemporaryFolder(std::uint32_t longest) {
  return platform::GetTemporaryFolder(longest);
}

bool HostEnvironment::CreateFolder(const std::string& path) { return platform::CreateFolder(path); }
bool HostEnvironment::FolderExists(const std::string& path) { return platform::FolderExists(path); }

platform::CacheFolder HostEnvironment::OpenCacheFolder(const std::string& parent, const std::string& name) {
  return platform::OpenCacheFolder(parent, name);
}

std::optional<platform::CacheFile> HostEnvironment::OpenCacheFile(const platform::CacheFolder& folder,
                                                                  const std::string& name) {
  return platform::OpenCacheFile(folder, name);
}

std::uint64_t HostEnvironment::CacheFileLength(const platform::CacheFile& file) {
  return platform::CacheFileLength(file);
}

std::vector<std::uint8_t> HostEnvironment::ReadCacheFile(const platform::CacheFile& file) {
  return platform::ReadCacheFile(file);
}

platform::CacheFile HostEnvironment::ReplaceCacheFile(const platform::CacheFolder& folder, const std::string& name,
                                                      std::span<const std::uint8_t> bytes) {
  return platform::ReplaceCacheFile(folder, name, bytes);
}

platform::DynamicLibrary HostEnvironment::LoadCacheFile(const platform::CacheFile& file) {
  return platform::LoadCacheFile(file);
}

std::shared_ptr<HostEnvironment> SystemEnvironment() {
  // Initialised once even when threads race, so its users share one cached image.
  static const auto environment = std::make_shared<HostEnvironment>();
  return environment;
}

}  // namespace zuv::host
