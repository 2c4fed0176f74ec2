/*
 * Starts from the image that holds this code: the address of a constant in it gives its handle,
 * the handle its path, the path its embedded type library, and the library the type info for a
 * GUID. Two atomic counts, of objects and of locks, stand apart from that chain; the server is in
 * use while either is above zero.
 */
#include "com/server_module.h"

#include <atomic>

namespace zuv::com {
namespace {

std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

// Any object of this image: its address names the module that holds this code.
const char kModuleAnchor = 0;

}  // namespace

HMODULE ServerModule() {
  HMODULE module = nullptr;
  // The reference count stays as it is, so the handle needs no FreeLibrary.
  const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  GetModuleHandleExA(flags, &kModuleAnchor, &module);
  return module;
}

std::wstring ServerPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(ServerModule(), path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A result equal to the buffer size means the path was cut, so the buffer doubles, from 260
    // characters to 520.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

HRESULT LoadServerTypeLibrary(ComPtr<ITypeLib>& library) {
  const std::wstring path = ServerPath();
  if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
  return LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.Receive());
}

HRESULT LoadServerTypeInfo(REFGUID guid, ComPtr<ITypeInfo>& info) {
  ComPtr<ITypeLib> library;
  const HRESULT hr = LoadServerTypeLibrary(library);
  if (FAILED(hr)) return hr;
  return library->GetTypeInfoOfGuid(guid, info.Receive());
}

void ObjectCreated() { ++g_objects; }
void ObjectDestroyed() { --g_objects; }
void LockServer() { ++g_locks; }
void UnlockServer() { --g_locks; }
bool ServerInUse() { return g_objects.load() > 0 || g_locks.load() > 0; }

}  // namespace zuv::com
