#include "host_environment.h"

#include "message_boxes.h"
#include "platform/file_system.h"
#include "platform/resources.h"

namespace zuv::host {

std::optional<std::vector<std::uint8_t>> HostEnvironment::FindOwnResource(std::uint16_t type, std::uint16_t id) {
  const auto bytes = platform::FindOwnResource(type, id);
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

void HostEnvironment::ShowMessageBox(const std::string& caption, const std::string& text) {
  ShowHostMessage(caption, text);
}

std::optional<std::string> HostEnvironment::GetTemporaryFolder(std::uint32_t longest) {
  return platform::GetTemporaryFolder(longest);
}

bool HostEnvironment::CreateFolder(const std::string& path) { return platform::CreateFolder(path); }
bool HostEnvironment::FileExists(const std::string& path) { return platform::FileExists(path); }
bool HostEnvironment::FolderExists(const std::string& path) { return platform::FolderExists(path); }

std::optional<std::vector<std::uint8_t>> HostEnvironment::ReadWholeFile(const std::string& path) {
  return platform::ReadWholeFile(path);
}

bool HostEnvironment::ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  return platform::ReplaceFile(path, bytes);
}

bool HostEnvironment::RemoveFile(const std::string& path) { return platform::RemoveFile(path); }
bool HostEnvironment::IsPrivateFolder(const std::string& path) { return platform::IsPrivateFolder(path); }
bool HostEnvironment::IsPrivateFile(const std::string& path) { return platform::IsPrivateFile(path); }

platform::DynamicLibrary HostEnvironment::LoadDynamicLibrary(const std::string& path) {
  platform::DynamicLibrary library;
  library.Load(path.c_str());
  return library;
}

std::shared_ptr<HostEnvironment> SystemEnvironment() {
  static const auto environment = std::make_shared<HostEnvironment>();
  return environment;
}

}  // namespace zuv::host
