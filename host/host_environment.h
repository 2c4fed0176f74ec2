// What the engine host and the control take from the system: the engine image, message
// boxes, the file system, the library loader and the kind of code page. The real ones are
// the defaults; tests replace single services (a missing image, an unwritable folder,
// counted message boxes, a multi-byte code page).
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

  // The control image's own resource (type 10, id 1 is the engine image).
  virtual std::optional<std::vector<std::uint8_t>> ReadResource(std::uint16_t type, std::uint16_t id);
  // A modal box, OK only, no icon; caption is the application title.
  virtual void ShowMessage(const std::string& caption, const std::string& text);

  virtual std::uint32_t GetTemporaryFolder(std::uint32_t length, char* buffer);
  virtual bool CreateFolder(const std::string& path);
  virtual bool FileExists(const std::string& path);
  virtual bool FolderExists(const std::string& path);
  virtual std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path);
  virtual bool ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes);
  virtual bool RemoveFile(const std::string& path);
  virtual bool IsPrivateFolder(const std::string& path);
  virtual bool IsPrivateFile(const std::string& path);

  virtual platform::DynamicLibrary LoadEngineLibrary(const std::string& path);

  // Whether the system's code page has one byte per character, as the control's text needs.
  virtual bool CodePageIsSingleByte();
};

// The real services.
std::shared_ptr<HostEnvironment> SystemEnvironment();

}  // namespace zuv::host
