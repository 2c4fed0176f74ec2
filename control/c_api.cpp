// The C interface: a thin wrapper that keeps each control's output and last raised error.
#include "zuv/zuv.h"

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "text_conversion.h"
#include "zuv/ZUVStringCompress.h"

struct zuv_control {
  zuv::ZUVStringCompress control;
  std::vector<std::uint8_t> output{0};  // the output and one 0 byte after it
  std::string name;
  std::int32_t errorNumber = 0;
  std::string errorDescription;
  std::string errorReason;
};

namespace {

constexpr std::int32_t kRaised = -1;

// Runs one operation; a raised error is kept and answered as -1.
template <typename Operation>
std::int32_t Guarded(zuv_control* control, Operation operation) {
  try {
    return operation();
  } catch (const zuv::ControlError& error) {
    control->errorNumber = error.Number();
    control->errorDescription = error.Description();
    control->errorReason = error.Reason();
  } catch (const std::bad_alloc&) {
    control->errorNumber = 7;
    control->errorDescription = "Out of memory";
    control->errorReason.clear();
  } catch (const std::exception& error) {
    control->errorNumber = 255;
    control->errorDescription = error.what();
    control->errorReason.clear();
  }
  return kRaised;
}

zuv::ByteArray BytesOf(const std::uint8_t* input, std::size_t size) {
  if (!input) return std::nullopt;
  return std::vector<std::uint8_t>(input, input + size);
}

zuv::Text TextOf(const char* text, std::size_t size) {
  return text ? zuv::format::Utf8ToText(std::string_view(text, size)) : zuv::Text();
}

template <typename Bytes>
void KeepOutput(zuv_control* control, const Bytes& bytes) {
  control->output.assign(bytes.begin(), bytes.end());
  control->output.push_back(0);
}

}  // namespace

extern "C" {

zuv_control* zuv_create(void) { return new (std::nothrow) zuv_control(); }

void zuv_destroy(zuv_control* control) { delete control; }

void zuv_set_error_handler(zuv_control* control, zuv_error_handler handler, void* context) {
  if (!handler) {
    control->control.OnErrorCode(nullptr);
    return;
  }
  control->control.OnErrorCode([handler, context](std::int32_t& number, std::string& description) {
    handler(context, number, description.c_str());
  });
}

int32_t zuv_byte_compress(zuv_control* control, const uint8_t* input, size_t size) {
  return Guarded(control, [&] {
    zuv::ByteArray output;
    const std::int32_t code = control->control.ByteCompress(BytesOf(input, size), output);
    if (code == 0) KeepOutput(control, *output);
    return code;
  });
}

int32_t zuv_byte_uncompress(zuv_control* control, const uint8_t* input, size_t size) {
  return Guarded(control, [&] {
    zuv::ByteArray output;
    const std::int32_t code = control->control.ByteUncompress(BytesOf(input, size), output);
    if (code == 0) KeepOutput(control, *output);
    return code;
  });
}

int32_t zuv_string_compress(zuv_control* control, const char* text, size_t size) {
  return Guarded(control, [&] {
    zuv::Text output;
    const std::int32_t code = control->control.StringCompress(TextOf(text, size), output);
    if (code == 0) KeepOutput(control, zuv::format::TextToUtf8(output));
    return code;
  });
}

int32_t zuv_string_uncompress(zuv_control* control, const char* text, size_t size) {
  return Guarded(control, [&] {
    zuv::Text output;
    const std::int32_t code = control->control.StringUncompress(TextOf(text, size), output);
    if (code == 0) KeepOutput(control, zuv::format::TextToUtf8(output));
    return code;
  });
}

const uint8_t* zuv_output(const zuv_control* control, size_t* size) {
  if (size) *size = control->output.size() - 1;
  return control->output.data();
}

int32_t zuv_error_number(const zuv_control* control) { return control->errorNumber; }

const char* zuv_error_description(const zuv_control* control) { return control->errorDescription.c_str(); }

const char* zuv_error_reason(const zuv_control* control) { return control->errorReason.c_str(); }

const char* zuv_control_name(zuv_control* control) {
  control->name = control->control.ControlName();
  return control->name.c_str();
}

int32_t zuv_about(zuv_control* control) {
  return Guarded(control, [&] {
    control->control.About();
    return 0;
  });
}

}  // extern "C"
