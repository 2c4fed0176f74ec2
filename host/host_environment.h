// What the engine host takes from the system: its own resources, message boxes, the
// temporary folder, and the cache folder with its file and their loading. The real ones
// are the defaults; tests replace single services (a missing image, a file that cannot
// be replaced, counted message boxes). Each member is named as the platform layer names
// the same thing.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/cache_folder.h"
#include "platform/dynamic_library.h"

namespace zuv::host {

// The cache folder in the temporary folder, and the cache file in it.
inline constexpr char kCacheFolderName[] = "ZUVSoftware";
// A 64-bit Windows engine is cached under a name of its own: a 32-bit and a 64-bit host
// of one user share the cache folder, and each must find its own engine there.
#if defined(_WIN64)
inline constexpr char kCacheFileName[] = "zuvstring110-x64.zuv";
#else
inline constexpr char kCacheFileName[] = "zuvstring110.zuv";
#endif

// The engine image's resource id (its type is platform::kRawDataResource).
inline constexpr std::uint16_t kEngineImageId = 1;

// The engine image the host keeps the cache file equal to, and its checksum.
struct EngineImage {
  std::vector<std::uint8_t> bytes;
  std::int32_t checksum = 0;
};

class HostEnvironment {
 public:
  HostEnvironment() = default;
  HostEnvironment(const HostEnvironment&) = delete;
  HostEnvironment& operator=(const HostEnvironment&) = delete;
  virtual ~HostEnvironment() = default;

  // The engine image (resource 10/1) with its checksum, or nullptr when there is none.
  // Read once for the environment's life, since the embedded image never changes (the
  // system's environment is one for the whole process). Safe from any thread.
  const EngineImage* OwnEngineImage();

  // The module's own resource (type 10, id 1 is the engine image).
  virtual std::optional<std::vector<std::uint8_t>> FindOwnResource(std::uint16_t type, std::uint16_t id);
  // A modal box, OK only, no icon; caption is the application title.
  virtual void ShowMessageBox(const std::string& caption, const std::string& text);

  // The temporary folder, ending in the separator, if it has at most longest characters.
  virtual std::optional<std::string> GetTemporaryFolder(std::uint32_t longest);
  virtual bool CreateFolder(const std::string& path);
  virtual bool FolderExists(const std::string& path);

  // The cache folder and file (platform/cache_folder.h); failures throw
  // platform::CacheError.
  virtual platform::CacheFolder OpenCacheFolder(const std::string& parent, const std::string& name);
  virtual std::optional<platform::CacheFile> OpenCacheFile(const platform::CacheFolder& folder,
                                                           const std::string& name);
  virtual std::uint64_t CacheFileLength(const platform::CacheFile& file);
  virtual std::vector<std::uint8_t> ReadCacheFile(const platform::CacheFile& file);
  virtual platform::CacheFile ReplaceCacheFile(const platform::CacheFolder& folder, const std::string& name,
                                               std::span<const std::uint8_t> bytes);
  virtual platform::DynamicLibrary LoadCacheFile(const platform::CacheFile& file);

 private:
  std::once_flag imageRead_;
  std::optional<EngineImage> image_;
};

// The real services.
std::shared_ptr<HostEnvironment> SystemEnvironment();

}  // namespace zuv::host
