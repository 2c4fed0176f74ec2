// Arguments of IDispatch::Invoke as scripts pass them, turned into the typed arguments of
// the byte and string methods. VBScript passes variables as VT_BYREF|VT_VARIANT and
// JScript passes plain values; both get a typed temporary, and a by-reference variable
// receives the method's output afterwards (as VT_BSTR or VT_ARRAY|VT_UI1). A string
// parameter also takes a byte array (its bytes as code-page characters), and a byte
// array parameter a string (its code-page bytes).
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <memory>
#include <vector>

namespace zuv::com {

enum class ParameterKind { TextIn, TextRef, BytesRef };

class ScriptArguments {
 public:
  // kinds: the method's parameters in declaration order.
  ScriptArguments(const DISPPARAMS& parameters, std::vector<ParameterKind> kinds);
  ScriptArguments(const ScriptArguments&) = delete;
  ScriptArguments& operator=(const ScriptArguments&) = delete;
  ~ScriptArguments();

  // Builds the typed arguments; on a type mismatch, argumentError names the argument.
  HRESULT Prepare(UINT* argumentError);
  DISPPARAMS* Typed() { return &typed_; }
  // Stores the outputs that the method changed into the caller's variables.
  void WriteBack();

 private:
  struct Argument;
  HRESULT PrepareOne(Argument& argument, ParameterKind kind);

  const DISPPARAMS& caller_;
  std::vector<ParameterKind> kinds_;
  std::vector<VARIANTARG> typedValues_;
  std::vector<std::unique_ptr<Argument>> arguments_;
  DISPPARAMS typed_{};
};

}  // namespace zuv::com
