// The class factory of the control and the server exports that hand it out and tell
// whether the server may be unloaded.
#include <new>

#include "com/control_object.h"
#include "com/server_module.h"

namespace zuv::com {
namespace {

// One factory for the process; a reference to it holds the server like a lock.
class ClassFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    zuv::com::LockServer();
    return 2;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    UnlockServer();
    return 1;
  }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    ControlObject* control = new (std::nothrow) ControlObject();
    if (!control) return E_OUTOFMEMORY;
    const HRESULT hr = control->QueryInterface(riid, object);
    control->Release();
    return hr;
  }

  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      zuv::com::LockServer();
    } else {
      UnlockServer();
    }
    return S_OK;
  }
};

ClassFactory g_factory;

}  // namespace
}  // namespace zuv::com

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualCLSID(clsid, CLSID_ZUVStringCompress)) return CLASS_E_CLASSNOTAVAILABLE;
  return zuv::com::g_factory.QueryInterface(riid, object);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return zuv::com::ServerInUse() ? S_FALSE : S_OK; }
