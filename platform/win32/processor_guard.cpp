#include "platform/processor_guard.h"

#include <windows.h>

#include <csetjmp>

namespace platform {
namespace {

thread_local std::jmp_buf t_recovery;
thread_local volatile LONG t_guarding = 0;

// The exceptions a processor instruction raises by itself: an unknown or privileged
// instruction (a time-stamp counter closed to programs), a memory fault, an arithmetic
// fault. Software exceptions and debugger events pass on.
bool IsProcessorException(DWORD code) {
  switch (code) {
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW: return true;
    default: return false;
  }
}

// Called before any frame-based handler: a fault of the guarded instruction on this
// thread resumes at the recovery point in RunGuarded; anything else goes on to the
// system's usual handling.
LONG CALLBACK OnException(EXCEPTION_POINTERS* exception) {
  if (!t_guarding || !IsProcessorException(exception->ExceptionRecord->ExceptionCode)) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  t_guarding = 0;
  std::longjmp(t_recovery, 1);
}

// The handler is registered only while guarded code runs, so a library holding this
// code leaves no handler behind when it is unloaded.
class VectoredHandler {
 public:
  VectoredHandler() : handle_(AddVectoredExceptionHandler(1, OnException)) {}
  ~VectoredHandler() {
    if (handle_) RemoveVectoredExceptionHandler(handle_);
  }
  VectoredHandler(const VectoredHandler&) = delete;
  VectoredHandler& operator=(const VectoredHandler&) = delete;
  bool Installed() const { return handle_ != nullptr; }

 private:
  void* handle_;
};

}  // namespace

bool RunGuarded(GuardedCode code, void* context) {
  const VectoredHandler handler;
  if (!handler.Installed()) return false;
  if (setjmp(t_recovery) != 0) return false;
  t_guarding = 1;
  code(context);
  t_guarding = 0;
  return true;
}

}  // namespace platform
