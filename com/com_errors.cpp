#include "com/com_errors.h"

#include <oleauto.h>

#include "com/automation_values.h"
#include "com/com_names.h"
#include "com/com_ptr.h"
#include "platform/ansi_text.h"

namespace zuv::com {

HRESULT ErrorResult(std::int32_t number) {
  return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, static_cast<std::uint32_t>(number) & 0xFFFFu);
}

HRESULT RaiseComError(std::int32_t number, const std::wstring& description) {
  ComPtr<ICreateErrorInfo> created;
  if (SUCCEEDED(CreateErrorInfo(created.Receive()))) {
    created->SetSource(const_cast<LPOLESTR>(kErrorSource));
    created->SetDescription(const_cast<LPOLESTR>(description.c_str()));
    ComPtr<IErrorInfo> info;
    if (SUCCEEDED(created->QueryInterface(IID_IErrorInfo, info.ReceiveVoid()))) SetErrorInfo(0, info.Get());
  }
  return ErrorResult(number);
}

HRESULT RaiseComError(const zuv::control::RaisedError& error) noexcept {
  try {
    return RaiseComError(error.number, platform::Utf8ToWide(error.description));
  } catch (...) {
    return ErrorResult(error.number);  // no memory left even for the description
  }
}

}  // namespace zuv::com
