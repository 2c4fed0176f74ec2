// The server's image: its module handle and path, its embedded type library, and the
// counts of live objects and server locks that DllCanUnloadNow answers from.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>

#include "com/com_ptr.h"

namespace zuv::com {

HMODULE ServerModule();
std::wstring ServerPath();

// The type library embedded as TYPELIB 1 of this image.
HRESULT LoadServerTypeLibrary(ComPtr<ITypeLib>& library);
HRESULT LoadServerTypeInfo(REFGUID guid, ComPtr<ITypeInfo>& info);

void ObjectCreated();
void ObjectDestroyed();
void LockServer();
void UnlockServer();
bool ServerInUse();

}  // namespace zuv::com
