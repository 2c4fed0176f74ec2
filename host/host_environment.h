// What the engine host takes from the system: its own resources, message boxes, the file
// system and the library loader. The real ones are the defaults; tests replace single
// services (a missing image, an unwritable folder, counted message boxes). Each member is
// named as the platform layer names the same thing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"

namespace zuv::host {

class HostEnvironment {
 public:
  virtual ~HostEnvironment() = default;

  // The module's own resource (type 10, id 1 is the engine image).
  virtual std::optional<std::vector<std::uint8_t>> FindOwnResource(std::uint16_t type, std::uint16_t id);
  // A modal box, OK only, no icon; caption is the application title.
  virtual void ShowMessageBox(const std::string& caption, const std::string& text);

  // The temporary folder, ending in the separator, if it has at most longest characters.
  virtual std::optional<std::string> GetTemporaryFolder(std::uint32_t longest);
  virtual bool CreateFolder(const std::string& path);
  virtual bool FileExists(const std::string& path);
  virtual bool FolderExists(const std::string& path);
  virtual std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path);
  virtual bool ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes);
  virtual bool RemoveFile(const std::string& path);
  virtual bool IsPrivateFolder(const std::string& path);
  virtual bool IsPrivateFile(const std::string& path);

  virtual platform::DynamicLibrary LoadDynamicLibrary(const std::string& path);
};

// The real services.
std::shared_ptr<HostEnvironment> SystemEnvironment();

}  // namespace zuv::host
