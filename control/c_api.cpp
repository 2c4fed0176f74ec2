// The C interface: a thin wrapper that keeps each control's output and last raised error.
#include "zuv/zuv.h"

#include <algorithm>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "control/control_services.h"
#include "control/raised_error.h"
#include "format/text_conversion.h"
#include "host/engine_proxy.h"
#include "zuv/ZUVStringCompress.h"
#include "zuv/file_job.h"
#include "zuv/version.h"

// What a C caller's handle points to. It owns the memory behind the pointers that zuv_output,
// zuv_control_name and the error texts answer, so those end with the control at the latest.
struct zuv_control {
  zuv::ZUVStringCompress control;
  // The last successful output: bytes, or text (a std::string ends in a 0 byte of its own).
  std::vector<std::uint8_t> bytes;
  // The memory of the byte output before the last, which the next byte output takes where
  // it fits (zuv_byte_uncompress inflates into it): pages kept rather than mapped afresh.
  std::vector<std::uint8_t> spare;
  std::string text;
  // Chooses which of text and bytes zuv_output answers; it changes only when an operation
  // succeeds.
  bool outputIsText = false;
  // Holds the string that ControlName returns by value, so that the pointer given to the caller
  // outlives the call.
  std::string name;
  // Written on a raised error and not cleared by a later success, so callers should look at the
  // return value first.
  zuv::control::RaisedError error;
};

struct zuv_job {
  zuv::FileJob job;
};

namespace {

// The answer of a call that raised an error, whose number and texts the zuv_error functions then
// give. Codes that an operation reports by itself are returned unchanged and are not kept there.
constexpr std::int32_t kRaised = -1;

// The error of a call that had no control to keep it in: per thread, so that callers on
// other threads do not see each other's.
thread_local zuv::control::RaisedError t_errorWithoutControl;

std::int32_t RaiseWithoutControl(std::int32_t number, const char* description) {
  t_errorWithoutControl = {number, description, ""};
  return kRaised;
}

// Refuses a null pointer with a nonzero size before a span or view is built over it.
std::int32_t RaiseNullArgument(zuv_control* control, const char* what) {
  control->error = {ZUV_ERROR_INVALID_ARGUMENT, std::string(what) + " is NULL but its size is not 0", ""};
  return kRaised;
}

// Runs one operation; a raised error is kept and answered as -1.
template <typename Operation>
std::int32_t Guarded(zuv_control* control, Operation operation) {
  // No exception may cross into a C caller, so everything thrown by the operation stops here.
  try {
    return operation();
  } catch (...) {
    control->error = zuv::control::RaisedErrorOf(std::current_exception());
  }
  return kRaised;
}

// A byte operation on input the caller keeps, into the spare memory; a success makes the
// replaced output the spare. NULL with size 0 is an unallocated array.
template <typename Operation>
std::int32_t ByteOperation(zuv_control* control, const uint8_t* input, size_t size, Operation operation) {
  if (!control) return RaiseWithoutControl(ZUV_ERROR_INVALID_ARGUMENT, "the control is NULL");
  if (!input && size != 0) return RaiseNullArgument(control, "input");
  // The current output stays in place until the operation is over, so a caller may pass what
  // zuv_output answered as the next input, and a failure leaves the last good output readable.
  return Guarded(control, [&] {
    // Three successes show the rotation: the first output A sits in bytes, the second B moves A to
    // spare, and the third is written into A's memory while B becomes the spare.
    std::vector<std::uint8_t> output = std::move(control->spare);
    const std::int32_t code = operation(control->control, std::span<const std::uint8_t>(input, size), output);
    if (code == 0) {
      // The old output must move out before the new one moves in, or its memory would be lost to
      // the next call.
      control->spare = std::move(control->bytes);
      control->bytes = std::move(output);
      control->text = std::string();
      control->outputIsText = false;
    }
    // A failure frees what it took (a damaged container may have taken a large buffer).
    return code;
  });
}

template <typename Operation>
std::int32_t TextOperation(zuv_control* control, const char* text, size_t size, Operation operation) {
  if (!control) return RaiseWithoutControl(ZUV_ERROR_INVALID_ARGUMENT, "the control is NULL");
  if (!text && size != 0) return RaiseNullArgument(control, "text");
  return Guarded(control, [&] {
    zuv::Text output;
    // Null text with size 0 becomes an empty view and still runs the operation, which reports the
    // empty string through its own code and event.
    const std::string_view input = text ? std::string_view(text, size) : std::string_view();
    const std::int32_t code = (control->control.*operation)(input, output);
    if (code == 0) {
      control->text = std::move(output);
      control->bytes = std::vector<std::uint8_t>();
      // Both byte buffers are let go, so a control that turns to text does not hold on to large
      // blocks.
      control->spare = std::vector<std::uint8_t>();
      control->outputIsText = true;
    }
    return code;
  });
}

// Runs a call that has no control: a raised error is kept for this thread.
template <typename Call, typename Failure>
auto GuardedWithoutControl(Call call, Failure failure) {
  // The return type is deduced, so call and failure must have exactly the same type; StartJob
  // casts its nullptr to zuv_job* for this reason.
  try {
    return call();
  } catch (...) {
    t_errorWithoutControl = zuv::control::RaisedErrorOf(std::current_exception());
  }
  return failure;
}

// A new job from start(), or NULL with the error kept for this thread.
template <typename Start>
zuv_job* StartJob(const char* source, const char* destination, Start start) {
  if (!source || !destination) {
    RaiseWithoutControl(ZUV_ERROR_INVALID_ARGUMENT, "a path is NULL");
    return nullptr;
  }
  // The paths are copied into strings inside the guarded call, so running out of memory there also
  // ends as a kept error and NULL.
  return GuardedWithoutControl([&] { return new zuv_job{start(std::string(source), std::string(destination))}; },
                               static_cast<zuv_job*>(nullptr));
}

using zuv::host::EngineProxy;
using ProcessorTextMember = std::string (EngineProxy::*)();

std::int32_t ProcessorText(ProcessorTextMember read, char* buffer, size_t size) {
  // Size 0 has to be refused here, since size - 1 below would wrap to a huge count.
  if (!buffer || size == 0) return RaiseWithoutControl(ZUV_ERROR_INVALID_ARGUMENT, "the buffer is NULL or empty");
  return GuardedWithoutControl(
      [&] {
        // An engine made for this one call; it must be prepared before the member is read.
        EngineProxy engine;
        engine.Prepare();
        std::string text = (engine.*read)();
        while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
        // One byte is set aside for the terminator. A 12-character text in a buffer of 8 stores 7
        // characters and a 0 byte, and answers 12, so an answer of size or more tells the caller
        // that the text was cut.
        const std::size_t kept = std::min(text.size(), size - 1);
        std::copy_n(text.data(), kept, buffer);
        buffer[kept] = '\0';
        return static_cast<std::int32_t>(text.size());
      },
      kRaised);
}

using TextMember = std::int32_t (zuv::ZUVStringCompress::*)(std::string_view, zuv::Text&);

}  // namespace

extern "C" {

const char* zuv_version(void) { return ZUV_VERSION_STRING; }

zuv_control* zuv_create(void) { return new (std::nothrow) zuv_control(); }

void zuv_destroy(zuv_control* control) { delete control; }

void zuv_set_error_handler(zuv_control* control, zuv_error_handler handler, void* context) {
  if (!control) return;
  if (!handler) {
    control->control.OnErrorCode(nullptr);
    return;
  }
  // The handler runs during the operation, on the thread that called it. The description pointer
  // is good for that call only, and context must stay valid until the handler is replaced or the
  // control destroyed.
  control->control.OnErrorCode([handler, context](std::int32_t& number, std::string& description) {
    handler(context, number, description.c_str());
  });
}

int32_t zuv_byte_compress(zuv_control* control, const uint8_t* input, size_t size) {
  return ByteOperation(
      control, input, size,
      [](zuv::ZUVStringCompress& byteControl, std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& output) {
        output = std::vector<std::uint8_t>();  // freed before the container comes
        // This starts without a value and is read only after code 0, when ByteCompress has filled
        // it. The compressed bytes arrive in memory of their own, so the spare is of no use to
        // this operation.
        zuv::ByteArray container;
        const std::int32_t code = byteControl.ByteCompress(bytes, container);
        if (code == 0) output = std::move(*container);
        return code;
      });
}

int32_t zuv_byte_uncompress(zuv_control* control, const uint8_t* input, size_t size) {
  return ByteOperation(control, input, size, zuv::control::ByteUncompressReusing);
}

int32_t zuv_string_compress(zuv_control* control, const char* text, size_t size) {
  // StringCompress is overloaded, with a wide form on Windows; the cast picks the narrow one.
  return TextOperation(control, text, size, static_cast<TextMember>(&zuv::ZUVStringCompress::StringCompress));
}

int32_t zuv_string_uncompress(zuv_control* control, const char* text, size_t size) {
  return TextOperation(control, text, size, static_cast<TextMember>(&zuv::ZUVStringCompress::StringUncompress));
}

// The pointer belongs to the control and should be used or copied before its next operation. It is
// not null even for an empty output or a null control: kNothing gives a readable address with size
// 0.
const uint8_t* zuv_output(const zuv_control* control, size_t* size) {
  static const uint8_t kNothing = 0;
  if (!control) {
    if (size) *size = 0;
    return &kNothing;
  }
  if (control->outputIsText) {
    if (size) *size = control->text.size();
    return reinterpret_cast<const uint8_t*>(control->text.c_str());
  }
  if (size) *size = control->bytes.size();
  return control->bytes.empty() ? &kNothing : control->bytes.data();
}

int32_t zuv_error_number(const zuv_control* control) {
  // A null control selects the calling thread's own error, so it must be read on the thread where
  // the call failed.
  return control ? control->error.number : t_errorWithoutControl.number;
}

const char* zuv_error_description(const zuv_control* control) {
  return control ? control->error.description.c_str() : t_errorWithoutControl.description.c_str();
}

const char* zuv_error_reason(const zuv_control* control) {
  return control ? control->error.reason.c_str() : t_errorWithoutControl.reason.c_str();
}

const char* zuv_control_name(zuv_control* control) {
  if (!control) return "";
  control->name = control->control.ControlName();
  return control->name.c_str();
}

int32_t zuv_about(zuv_control* control) {
  if (!control) return RaiseWithoutControl(ZUV_ERROR_INVALID_ARGUMENT, "the control is NULL");
  return Guarded(control, [&] {
    control->control.About();
    return 0;
  });
}

void zuv_set_message_box_handler(zuv_message_box_handler handler, void* context) {
  if (!handler) {
    zuv::SetMessageBoxHandler(nullptr);
    return;
  }
  // No control is passed on, so this handler is not tied to one; context must remain valid as long
  // as it is set.
  zuv::SetMessageBoxHandler([handler, context](const std::string& caption, const std::string& text) {
    handler(context, caption.c_str(), text.c_str());
  });
}

zuv_job* zuv_gzip_start(const char* source, const char* destination, int32_t level) {
  return StartJob(source, destination, [level](const std::string& from, const std::string& to) {
    return zuv::FileJob::Gzip(from, to, level);
  });
}

zuv_job* zuv_gzip_start_threads(const char* source, const char* destination, int32_t level, int32_t threads) {
  return StartJob(source, destination, [level, threads](const std::string& from, const std::string& to) {
    return zuv::FileJob::Gzip(from, to, level, threads);
  });
}

zuv_job* zuv_gzip_start_named(const char* source, const char* destination, int32_t level, int32_t threads,
                              const char* name, uint32_t modified) {
  // A null name becomes an empty one. The lambda may hold header by reference because StartJob
  // runs it before returning.
  const zuv::GzipHeaderFields header{name ? name : "", modified};
  return StartJob(source, destination, [level, threads, &header](const std::string& from, const std::string& to) {
    return zuv::FileJob::Gzip(from, to, level, threads, header);
  });
}

zuv_job* zuv_gunzip_start(const char* source, const char* destination) {
  return StartJob(source, destination,
                  [](const std::string& from, const std::string& to) { return zuv::FileJob::Gunzip(from, to); });
}

// A null job answers 0 here and for the percentage, like a job that is not running, while the
// result queries below answer -1.
int32_t zuv_job_running(const zuv_job* job) { return job && job->job.Running() ? 1 : 0; }
int32_t zuv_job_percent(const zuv_job* job) { return job ? job->job.Percent() : 0; }
void zuv_job_pause(zuv_job* job) {
  if (job) job->job.Pause();
}
void zuv_job_resume(zuv_job* job) {
  if (job) job->job.Resume();
}
void zuv_job_cancel(zuv_job* job) {
  if (job) job->job.Cancel();
}
int32_t zuv_job_result(const zuv_job* job) { return job ? static_cast<int32_t>(job->job.Result()) : kRaised; }
int32_t zuv_job_damaged(const zuv_job* job) { return job ? (job->job.DataDamaged() ? 1 : 0) : kRaised; }
int32_t zuv_job_trailing_garbage(const zuv_job* job) { return job ? (job->job.TrailingGarbage() ? 1 : 0) : kRaised; }
int32_t zuv_job_cancelled(const zuv_job* job) { return job ? (job->job.Cancelled() ? 1 : 0) : kRaised; }
void zuv_job_free(zuv_job* job) { delete job; }

const char* zuv_job_result_meaning(int32_t code) {
  const char* meaning = zuv::JobResultMeaning(code);
  // An unknown code gives an empty string, so the caller can print the answer without a null
  // check.
  return meaning ? meaning : "";
}

int32_t zuv_processor_speed(char* buffer, size_t size) {
  return ProcessorText(&EngineProxy::ProcessorSpeed, buffer, size);
}
int32_t zuv_processor_vendor(char* buffer, size_t size) {
  return ProcessorText(&EngineProxy::ProcessorVendor, buffer, size);
}
int32_t zuv_processor_brand(char* buffer, size_t size) {
  return ProcessorText(&EngineProxy::ProcessorBrand, buffer, size);
}

}  // extern "C"
