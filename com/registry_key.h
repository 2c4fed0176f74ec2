// An open registry key that closes itself, and the few writes registration needs.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

namespace zuv::com {

class RegistryKey {
 public:
  RegistryKey() = default;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  RegistryKey(RegistryKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  ~RegistryKey() {
    if (key_) RegCloseKey(key_);
  }

  // Creates (or opens) parent\path for writing.
  static LSTATUS Create(HKEY parent, const std::wstring& path, RegistryKey& key);

  // An empty name sets the key's default value.
  LSTATUS SetString(const std::wstring& name, const std::wstring& value) const;
  HKEY Handle() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Removes parent\path with everything below it; a missing key is no error.
LSTATUS DeleteKeyTree(HKEY parent, const std::wstring& path);

}  // namespace zuv::com
