#include "com/script_arguments.h"

#include "com/automation_values.h"

namespace zuv::com {

// One argument: what the caller passed, the variable behind it (by-reference variants),
// and the temporaries the typed argument points at.
struct ScriptArguments::Argument {
  VARIANTARG* caller = nullptr;
  VARIANT* variable = nullptr;
  VARIANTARG* typed = nullptr;
  VARIANT ownedValue;  // a by-value string made by conversion
  BSTR text = nullptr;
  // The pointer as it was before the call, kept only for comparison in WriteBack. The method may
  // have freed that string, so it must not be read or freed through this field.
  BSTR textBefore = nullptr;
  SAFEARRAY* bytes = nullptr;
  SAFEARRAY* bytesBefore = nullptr;

  Argument() { VariantInit(&ownedValue); }
  ~Argument() {
    VariantClear(&ownedValue);
    SysFreeString(text);
    if (bytes) SafeArrayDestroy(bytes);
  }
  Argument(const Argument&) = delete;
  Argument& operator=(const Argument&) = delete;

  // The value the caller means: behind any by-reference variants.
  const VARIANT& Value() const { return variable ? *variable : *caller; }
};

ScriptArguments::ScriptArguments(const DISPPARAMS& parameters, std::vector<ParameterKind> kinds)
    : caller_(parameters), kinds_(std::move(kinds)) {}

ScriptArguments::~ScriptArguments() = default;

HRESULT ScriptArguments::Prepare(UINT* argumentError) {
  const UINT count = caller_.cArgs;
  // Sized once, because each Argument keeps a pointer to its element and growing the vector later
  // would invalidate it.
  typedValues_.assign(count, VARIANTARG{});
  for (UINT i = 0; i < count; ++i) {
    // Positional arguments arrive in reverse: of three, index 0 is position 2 and index 2 is
    // position 0. Named ones come first and carry their position as their DISPID; a negative
    // DISPID becomes a huge number and fails the range check below.
    const UINT position = i < caller_.cNamedArgs ? static_cast<UINT>(caller_.rgdispidNamedArgs[i]) : count - 1 - i;
    // Allocated separately because typed arguments point at its text and bytes fields, which must
    // not move when arguments_ grows.
    auto argument = std::make_unique<Argument>();
    argument->caller = &caller_.rgvarg[i];
    argument->typed = &typedValues_[i];
    // Follows nested references to the innermost variant. For a plain value the loop never runs
    // and variable stays null, which makes WriteBack skip the argument.
    for (VARIANT* v = argument->caller; V_VT(v) == (VT_BYREF | VT_VARIANT); v = V_VARIANTREF(v)) {
      argument->variable = V_VARIANTREF(v);
    }
    const HRESULT hr = position < kinds_.size() ? PrepareOne(*argument, kinds_[position]) : DISP_E_BADPARAMCOUNT;
    arguments_.push_back(std::move(argument));
    if (FAILED(hr)) {
      // The index into rgvarg, as Invoke reports it, not the position in the declaration.
      if (argumentError) *argumentError = i;
      return hr;
    }
  }
  typed_.rgvarg = typedValues_.data();
  typed_.cArgs = count;
  typed_.rgdispidNamedArgs = caller_.rgdispidNamedArgs;
  typed_.cNamedArgs = caller_.cNamedArgs;
  return S_OK;
}

HRESULT ScriptArguments::PrepareOne(Argument& argument, ParameterKind kind) {
  const VARIANT& value = argument.Value();
  VARIANTARG& typed = *argument.typed;
  switch (kind) {
    case ParameterKind::TextIn: {
      if (V_VT(argument.caller) == VT_BSTR) {
        // A shallow copy: the caller still owns the string, and nothing here frees it.
        typed = *argument.caller;
        return S_OK;
      }
      if (V_VT(&value) & VT_ARRAY) {
        BSTR text = nullptr;
        const HRESULT hr = TextFromVariantBytes(value, text);
        if (FAILED(hr)) return hr;
        V_VT(&argument.ownedValue) = VT_BSTR;
        V_BSTR(&argument.ownedValue) = text;
      } else if (FAILED(VariantChangeType(&argument.ownedValue, const_cast<VARIANT*>(&value), 0, VT_BSTR))) {
        return DISP_E_TYPEMISMATCH;
      }
      // The typed copy borrows the string; ownedValue keeps ownership and frees it in the
      // destructor.
      typed = argument.ownedValue;
      return S_OK;
    }
    case ParameterKind::TextRef: {
      // The method works directly on the caller's string here. Both text and textBefore stay null,
      // so WriteBack has nothing to do.
      if (V_VT(argument.caller) == (VT_BYREF | VT_BSTR)) {
        typed = *argument.caller;
        return S_OK;
      }
      // An uninitialized or Null script variable starts as a null string, so it can serve as an
      // output.
      if (V_VT(&value) != VT_EMPTY && V_VT(&value) != VT_NULL) {
        VARIANT converted;
        VariantInit(&converted);
        if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&value), 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
        // Takes over the converted string, which is why converted is not cleared.
        argument.text = V_BSTR(&converted);
      }
      argument.textBefore = argument.text;
      V_VT(&typed) = VT_BYREF | VT_BSTR;
      V_BSTRREF(&typed) = &argument.text;
      return S_OK;
    }
    case ParameterKind::BytesRef: {
      if (V_VT(argument.caller) == (VT_BYREF | VT_ARRAY | VT_UI1)) {
        typed = *argument.caller;
        return S_OK;
      }
      zuv::ByteArray bytes;
      const HRESULT hr = BytesFromVariant(value, bytes);
      if (FAILED(hr)) return hr;
      argument.bytes = SafeArrayFromBytes(bytes);
      argument.bytesBefore = argument.bytes;
      V_VT(&typed) = VT_BYREF | VT_ARRAY | VT_UI1;
      V_ARRAYREF(&typed) = &argument.bytes;
      return S_OK;
    }
  }
  return DISP_E_TYPEMISMATCH;
}

void ScriptArguments::WriteBack() {
  for (const auto& argument : arguments_) {
    if (!argument->variable) continue;
    // Comparing addresses is enough, because StringOperation and ByteOperation allocate a
    // replacement before they free the old value.
    if (argument->text != argument->textBefore) {
      VariantClear(argument->variable);
      V_VT(argument->variable) = VT_BSTR;
      V_BSTR(argument->variable) = argument->text;
      // The caller's variable owns the string now; clearing the field keeps the destructor from
      // freeing it a second time.
      argument->text = nullptr;
    } else if (argument->bytes != argument->bytesBefore) {
      VariantClear(argument->variable);
      V_VT(argument->variable) = VT_ARRAY | VT_UI1;
      V_ARRAY(argument->variable) = argument->bytes;
      argument->bytes = nullptr;
    }
  }
}

}  // namespace zuv::com
