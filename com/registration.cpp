// DllRegisterServer and DllUnregisterServer: the class as an apartment-threaded control
// under its CLSID and ProgID, and its type library under its own locale and locale 0.
// DllInstall with "user" does the same for the current user alone, below
// HKEY_CURRENT_USER\Software\Classes, which needs no administrator.
#include <olectl.h>

#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "ZUVStringCompress_h.h"
#include "com/com_names.h"
#include "com/com_ptr.h"
#include "com/registry_key.h"
#include "com/server_module.h"

// Declared by the system's oleauto.h, which mingw-w64's lacks (oleaut32 has them).
extern "C" {
HRESULT WINAPI RegisterTypeLibForUser(ITypeLib* library, OLECHAR* path, OLECHAR* helpDir);
HRESULT WINAPI UnRegisterTypeLibForUser(REFGUID libraryId, WORD major, WORD minor, LCID locale, SYSKIND platform);
}

namespace zuv::com {
namespace {

// Where a registration goes: the machine's classes, or the current user's.
enum class Scope { kMachine, kUser };

// For a per-user registration, HKEY_CLASSES_ROOT stands for
// HKEY_CURRENT_USER\Software\Classes in this process while the object lives, so the one
// set of keys below is written to, and removed from, either place.
class ClassesRootOverride {
 public:
  explicit ClassesRootOverride(Scope scope) {
    if (scope != Scope::kUser) return;
    status_ = RegistryKey::Create(HKEY_CURRENT_USER, L"Software\\Classes", userClasses_);
    if (status_ == ERROR_SUCCESS) status_ = RegOverridePredefKey(HKEY_CLASSES_ROOT, userClasses_.Handle());
    overridden_ = status_ == ERROR_SUCCESS;
  }
  ClassesRootOverride(const ClassesRootOverride&) = delete;
  ClassesRootOverride& operator=(const ClassesRootOverride&) = delete;
  ~ClassesRootOverride() {
    if (overridden_) RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
  }
  LSTATUS Status() const { return status_; }

 private:
  RegistryKey userClasses_;
  LSTATUS status_ = ERROR_SUCCESS;
  bool overridden_ = false;
};

std::wstring GuidText(REFGUID guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

std::wstring ClassKeyPath() { return L"CLSID\\" + GuidText(CLSID_ZUVStringCompress); }

std::wstring TypeLibraryKeyPath() { return L"TypeLib\\" + GuidText(LIBID_ZUVStringCompress130); }
std::wstring TypeLibraryVersionKeyPath() { return TypeLibraryKeyPath() + L"\\" + kTypeLibraryVersion; }
std::wstring TypeLibraryLocaleKeyPath(LCID locale) {
  wchar_t hex[16] = {};
  std::swprintf(hex, 16, L"%lx", static_cast<unsigned long>(locale));
  return TypeLibraryVersionKeyPath() + L"\\" + hex;
}

struct RegistryValue {
  std::wstring subkey;  // below the class key; empty: the class key itself
  std::wstring name;    // empty: the default value
  std::wstring value;
};

std::vector<RegistryValue> ClassValues(const std::wstring& serverPath) {
  return {
      {L"", L"", kProgId},
      {L"InprocServer32", L"", serverPath},
      {L"InprocServer32", L"ThreadingModel", kThreadingModel},
      {L"ProgID", L"", kProgId},
      {L"Control", L"", L""},
      {L"MiscStatus", L"", L"0"},
      {L"MiscStatus\\1", L"", std::to_wstring(kMiscStatus)},
      {L"ToolboxBitmap32", L"", serverPath + L", " + std::to_wstring(kToolboxBitmapId)},
      {L"TypeLib", L"", GuidText(LIBID_ZUVStringCompress130)},
      {L"Version", L"", kTypeLibraryVersion},
  };
}

HRESULT WriteValues(const std::wstring& root, const std::vector<RegistryValue>& values) {
  for (const RegistryValue& entry : values) {
    RegistryKey key;
    const std::wstring path = entry.subkey.empty() ? root : root + L"\\" + entry.subkey;
    LSTATUS status = RegistryKey::Create(HKEY_CLASSES_ROOT, path, key);
    if (status == ERROR_SUCCESS) status = key.SetString(entry.name, entry.value);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
  }
  return S_OK;
}

HRESULT RegisterClassKeys(const std::wstring& serverPath) {
  HRESULT hr = WriteValues(ClassKeyPath(), ClassValues(serverPath));
  if (SUCCEEDED(hr)) {
    hr = WriteValues(kProgId, {{L"", L"", kProgId}, {L"CLSID", L"", GuidText(CLSID_ZUVStringCompress)}});
  }
  return hr;
}

// RegisterTypeLib writes the library under its own locale (0x409) with its Interface keys.
// The library goes under locale 0 too: Wine's type-library marshaler, which carries calls
// through the dual interface between apartments, looks for it there only.
// A per-user registration uses the ...ForUser calls: on Windows RegisterTypeLib writes to
// the machine's classes whatever HKEY_CLASSES_ROOT stands for.
HRESULT RegisterTypeLibrary(const std::wstring& serverPath, Scope scope) {
  ComPtr<ITypeLib> library;
  HRESULT hr = LoadServerTypeLibrary(library);
  OLECHAR* path = const_cast<OLECHAR*>(serverPath.c_str());
  if (SUCCEEDED(hr)) {
    hr = scope == Scope::kUser ? RegisterTypeLibForUser(library.Get(), path, nullptr)
                               : RegisterTypeLib(library.Get(), path, nullptr);
  }
  if (SUCCEEDED(hr)) {
    hr = WriteValues(TypeLibraryLocaleKeyPath(LOCALE_NEUTRAL), {{kTypeLibraryPlatformKey, L"", serverPath}});
  }
  return hr;
}

bool KeyExists(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// This platform's entry below the locale's key, and the locale key once no other
// platform's entry is below it.
LSTATUS DeletePlatformEntry(LCID locale) {
  const std::wstring localeKey = TypeLibraryLocaleKeyPath(locale);
  const LSTATUS status = DeleteKeyTree(HKEY_CLASSES_ROOT, localeKey + L"\\" + kTypeLibraryPlatformKey);
  // RegDeleteKey leaves a key that has subkeys: another platform, locale or version.
  RegDeleteKeyW(HKEY_CLASSES_ROOT, localeKey.c_str());
  return status;
}

// Locale 0 first, so that UnRegisterTypeLib, which keeps a version key that still has
// other locales below it, can remove the version and library keys; what is left empty
// goes afterwards whatever UnRegisterTypeLib did.
HRESULT UnregisterTypeLibrary(Scope scope) {
  const LSTATUS neutral = DeletePlatformEntry(LOCALE_NEUTRAL);
  const auto unregister = scope == Scope::kUser ? UnRegisterTypeLibForUser : UnRegisterTypeLib;
  const HRESULT library = KeyExists(TypeLibraryLocaleKeyPath(kTypeLibraryLocale) + L"\\" + kTypeLibraryPlatformKey)
                              ? unregister(LIBID_ZUVStringCompress130, kTypeLibraryMajor, kTypeLibraryMinor,
                                           kTypeLibraryLocale, kTypeLibraryPlatform)
                              : S_OK;
  RegDeleteKeyW(HKEY_CLASSES_ROOT, TypeLibraryVersionKeyPath().c_str());
  RegDeleteKeyW(HKEY_CLASSES_ROOT, TypeLibraryKeyPath().c_str());
  if (FAILED(library)) return library;
  return neutral == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(neutral));
}

// On 64-bit Windows a 32-bit and a 64-bit server each have their class key in the
// registry view of their bitness, and share the ProgID, type library and interface keys.
// Whether the server of the other bitness has its class registered (on 32-bit Windows,
// which has one view, this server's own, gone by then).
bool OtherBitnessRegistered() {
#ifdef _WIN64
  constexpr REGSAM kOtherView = KEY_WOW64_32KEY;
#else
  constexpr REGSAM kOtherView = KEY_WOW64_64KEY;
#endif
  HKEY key = nullptr;
  const std::wstring path = ClassKeyPath() + L"\\InprocServer32";
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ | kOtherView, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// While the other bitness's server stays registered, the keys it shares stay too: only
// this platform's entries of the type library go.
HRESULT UnregisterPlatformEntries() {
  const LSTATUS neutral = DeletePlatformEntry(LOCALE_NEUTRAL);
  const LSTATUS own = DeletePlatformEntry(kTypeLibraryLocale);
  if (neutral != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<DWORD>(neutral));
  return own == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(own));
}

// Unregistering what is not registered succeeds.
HRESULT UnregisterAll(Scope scope) {
  // Every part goes even when an earlier one fails; the first failure is reported.
  const LSTATUS classKey = DeleteKeyTree(HKEY_CLASSES_ROOT, ClassKeyPath());
  const bool shared = OtherBitnessRegistered();
  const HRESULT typeLibrary = shared ? UnregisterPlatformEntries() : UnregisterTypeLibrary(scope);
  const LSTATUS progId = shared ? ERROR_SUCCESS : DeleteKeyTree(HKEY_CLASSES_ROOT, kProgId);
  if (FAILED(typeLibrary)) return typeLibrary;
  if (classKey != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<DWORD>(classKey));
  if (progId != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<DWORD>(progId));
  return S_OK;
}

// The whole registration in the machine's or the user's classes; a failure undoes it.
HRESULT RegisterIn(Scope scope) {
  const ClassesRootOverride classesRoot(scope);
  if (classesRoot.Status() != ERROR_SUCCESS) return SELFREG_E_CLASS;
  const std::wstring serverPath = ServerPath();
  if (serverPath.empty()) return SELFREG_E_CLASS;
  if (FAILED(RegisterClassKeys(serverPath))) {
    UnregisterAll(scope);
    return SELFREG_E_CLASS;
  }
  if (FAILED(RegisterTypeLibrary(serverPath, scope))) {
    UnregisterAll(scope);
    return SELFREG_E_TYPELIB;
  }
  return S_OK;
}

// Removes the registration from the machine's or the user's classes.
HRESULT UnregisterIn(Scope scope) {
  const ClassesRootOverride classesRoot(scope);
  if (classesRoot.Status() != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<DWORD>(classesRoot.Status()));
  return UnregisterAll(scope);
}

// DllInstall's command line (regsvr32 /i:TEXT): "user" for the current user, nothing or
// "machine" for the whole machine, in any case.
bool ParseScope(const wchar_t* commandLine, Scope& scope) {
  std::wstring word = commandLine ? commandLine : L"";
  for (wchar_t& c : word) c = static_cast<wchar_t>(std::towlower(c));
  if (word == L"user") {
    scope = Scope::kUser;
  } else if (word.empty() || word == L"machine") {
    scope = Scope::kMachine;
  } else {
    return false;
  }
  return true;
}

}  // namespace
}  // namespace zuv::com

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() { return zuv::com::RegisterIn(zuv::com::Scope::kMachine); }

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() { return zuv::com::UnregisterIn(zuv::com::Scope::kMachine); }

// regsvr32 /n /i:user registers for the current user, regsvr32 /u /n /i:user removes that.
extern "C" HRESULT STDAPICALLTYPE DllInstall(BOOL install, const wchar_t* commandLine) {
  using namespace zuv::com;
  Scope scope = Scope::kMachine;
  if (!ParseScope(commandLine, scope)) return E_INVALIDARG;
  return install ? RegisterIn(scope) : UnregisterIn(scope);
}
