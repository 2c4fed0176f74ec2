#include "com/registry_key.h"

namespace zuv::com {

LSTATUS RegistryKey::Create(HKEY parent, const std::wstring& path, RegistryKey& key) {
  HKEY created = nullptr;
  const LSTATUS status =
      RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &created, nullptr);
  if (status == ERROR_SUCCESS) {
    // The old handle is closed only after the new key is open, so a failed Create leaves key as it
    // was.
    if (key.key_) RegCloseKey(key.key_);
    key.key_ = created;
  }
  return status;
}

LSTATUS RegistryKey::SetString(const std::wstring& name, const std::wstring& value) const {
  // The size is in bytes and includes the terminating null: "ab" gives (2 + 1) * 2 = 6.
  const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key_, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(value.c_str()), bytes);
}

LSTATUS DeleteKeyTree(HKEY parent, const std::wstring& path) {
  const LSTATUS status = RegDeleteTreeW(parent, path.c_str());
  if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (status != ERROR_SUCCESS) return status;
  // RegDeleteTree empties the key; the key itself goes as well.
  const LSTATUS removed = RegDeleteKeyW(parent, path.c_str());
  return removed == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : removed;
}

}  // namespace zuv::com
