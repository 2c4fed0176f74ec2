// IDispatch through the type library: DispInvoke against the dual interface's vtable
// type info, with script arguments turned into typed ones first, and errors of the
// methods handed back as exceptions (source and description).
#include <array>
#include <optional>

#include "com/control_object.h"
#include "com/script_arguments.h"
#include "com/server_module.h"

namespace zuv::com {
namespace {

struct MethodShape {
  DISPID dispid;
  std::vector<ParameterKind> parameters;
};

std::optional<std::vector<ParameterKind>> ScriptParametersOf(DISPID dispid) {
  using enum ParameterKind;
  static const std::array<MethodShape, 4> shapes{{
      {0x60030000, {BytesRef, BytesRef}},  // ByteCompress
      {0x60030001, {TextIn, TextRef}},     // StringCompress
      {0x60030002, {BytesRef, BytesRef}},  // ByteUncompress
      {0x60030003, {TextIn, TextRef}},     // StringUncompress
  }};
  for (const MethodShape& shape : shapes) {
    if (shape.dispid == dispid) return shape.parameters;
  }
  return std::nullopt;
}

// A method's own error (an HRESULT of FACILITY_CONTROL) becomes DISP_E_EXCEPTION with the
// thread's error object copied into the exception.
HRESULT AsException(HRESULT hr, EXCEPINFO* exception) {
  if (SUCCEEDED(hr) || !exception || HRESULT_FACILITY(hr) != FACILITY_CONTROL) return hr;
  *exception = EXCEPINFO{};
  exception->scode = hr;
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Receive()) == S_OK) {
    info->GetSource(&exception->bstrSource);
    info->GetDescription(&exception->bstrDescription);
  }
  return DISP_E_EXCEPTION;
}

}  // namespace

HRESULT ControlObject::PrepareTypeInfo() {
  if (vtableInfo_) return S_OK;
  ComPtr<ITypeInfo> dispatchInfo;
  HRESULT hr = LoadServerTypeInfo(IID__ZUVStringCompress, dispatchInfo);
  if (FAILED(hr)) return hr;
  // The dual interface's dispatch type info refers to its vtable type info as -1.
  HREFTYPE vtableReference = 0;
  hr = dispatchInfo->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtableReference);
  ComPtr<ITypeInfo> vtableInfo;
  if (SUCCEEDED(hr)) hr = dispatchInfo->GetRefTypeInfo(vtableReference, vtableInfo.Receive());
  if (FAILED(hr)) return hr;
  dispatchInfo_ = std::move(dispatchInfo);
  vtableInfo_ = std::move(vtableInfo);
  return S_OK;
}

HRESULT ControlObject::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT ControlObject::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  const HRESULT hr = PrepareTypeInfo();
  if (FAILED(hr)) return hr;
  *info = dispatchInfo_.CopyOut();
  return S_OK;
}

HRESULT ControlObject::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* dispids) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  const HRESULT hr = PrepareTypeInfo();
  if (FAILED(hr)) return hr;
  return DispGetIDsOfNames(vtableInfo_.Get(), names, count, dispids);
}

HRESULT ControlObject::Invoke(DISPID dispid, REFIID riid, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                              EXCEPINFO* exception, UINT* argumentError) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  HRESULT hr = PrepareTypeInfo();
  if (FAILED(hr)) return hr;
  _ZUVStringCompress* self = this;
  const auto kinds = ScriptParametersOf(dispid);
  if (!kinds || !parameters || parameters->cArgs != kinds->size()) {
    return AsException(DispInvoke(self, vtableInfo_.Get(), dispid, flags, parameters, result, exception, argumentError),
                       exception);
  }
  ScriptArguments arguments(*parameters, *kinds);
  hr = arguments.Prepare(argumentError);
  if (FAILED(hr)) return hr;
  hr = DispInvoke(self, vtableInfo_.Get(), dispid, flags, arguments.Typed(), result, exception, argumentError);
  if (SUCCEEDED(hr)) arguments.WriteBack();
  return AsException(hr, exception);
}

}  // namespace zuv::com
