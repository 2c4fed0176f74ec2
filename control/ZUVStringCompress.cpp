#include "zuv/ZUVStringCompress.h"

#include "control/about_form.h"
#include "control/control_services.h"
#include "control/operations.h"
#include "format/result_codes.h"
#include "format/text_conversion.h"
#include "host/engine_proxy.h"
#include "host/message_boxes.h"
#include "platform/modal_form.h"
#include "zuv/build_settings.h"

namespace zuv {
namespace {

// UTF-8 text and its code-page bytes.
// The restored bytes are held in a string, which becomes the text itself when it is ASCII.
struct TextCodePage {
  using Restored = std::string;
  static std::vector<std::uint8_t> ToCodePage(std::string_view text) { return format::TextToCodePage(text); }
  static Text FromCodePage(std::span<const std::uint8_t> bytes) { return format::CodePageToText(bytes); }
  static Text FromCodePage(Restored&& bytes) { return format::CodePageToText(std::move(bytes)); }
};

#if defined(_WIN32)
// UTF-16 text (as a BSTR holds it) and its code-page bytes.
struct WideTextCodePage {
  using Restored = std::vector<std::uint8_t>;
  static std::vector<std::uint8_t> ToCodePage(std::wstring_view text) { return format::WideTextToCodePage(text); }
  static std::wstring FromCodePage(std::span<const std::uint8_t> bytes) { return format::CodePageToWideText(bytes); }
};
#endif

}  // namespace

class ZUVStringCompress::Impl {
 public:
  explicit Impl(control::ControlServices services) : services_(std::move(services)) {}

  // Every operation starts here. Text needs a single-byte code page (5002 otherwise). A
  // load failure has shown its message box; the operation then fails with 5001 rather
  // than work without an engine.
  host::EngineProxy& PreparedEngine() {
    if (!services_.codePageIsSingleByte()) throw format::MultiByteCodePageError();
    if (!engine_) engine_ = std::make_unique<host::EngineProxy>(services_.environment);
    engine_->Prepare();
    return *engine_;
  }

  // Raises ErrorCode with the code's number and message, then answers the code.
  std::int32_t ReportError(std::int32_t code) {
    // The handler receives these two locals by reference. Changes it makes to them do not alter
    // the code that is returned.
    std::int32_t ErrorNumber = format::ReportedNumber(code);
    std::string ErrorDescription = format::MessageOf(code);
    if (handler_) handler_(ErrorNumber, ErrorDescription);
    return code;
  }

  // The string operations for a text form and its conversions to and from code-page bytes.
  template <typename View, typename Output, typename Conversions>
  std::int32_t StringCompressWith(View input, Output& output, Conversions convert) {
    host::EngineProxy& engine = PreparedEngine();
    if (input.empty()) return ReportError(format::kEmptyString);
    const auto container = control::CompressToContainer(engine, convert.ToCodePage(input));
    if (!container) return ReportError(format::kUnexpectedError);
    output = convert.FromCodePage(*container);
    return format::kNoError;
  }

  // ByteUncompress into output, whose memory is reused where it fits; on a failure output
  // holds anything.
  std::int32_t ByteUncompressInto(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output) {
    host::EngineProxy& engine = PreparedEngine();
    if (input.empty()) return ReportError(format::kEmptyByteArray);
    const std::int32_t code = control::UncompressContainer(engine, input, output);
    return code == format::kNoError ? code : ReportError(code);
  }

  // ByteUncompress into an output that holds no value: the bytes are restored in a vector
  // made in it, so that none is moved there afterwards (a move reads the vector's fields,
  // just stored one by one by the callee, in a wider load that waits for those stores: a
  // tenth of a 100-byte uncompress). A failure takes the vector away before its event.
  std::int32_t ByteUncompressIntoNoValue(std::span<const std::uint8_t> input, ByteArray& output) {
    host::EngineProxy& engine = PreparedEngine();
    if (input.empty()) return ReportError(format::kEmptyByteArray);
    const std::int32_t code = control::UncompressContainer(engine, input, output.emplace());
    if (code == format::kNoError) return code;
    output.reset();
    return ReportError(code);
  }

  template <typename View, typename Output, typename Conversions>
  std::int32_t StringUncompressWith(View input, Output& output, Conversions convert) {
    host::EngineProxy& engine = PreparedEngine();
    if (input.empty()) return ReportError(format::kEmptyString);
    typename Conversions::Restored restored;
    const std::int32_t code = control::UncompressContainer(engine, convert.ToCodePage(input), restored);
    if (code == format::kNoError) {
      output = convert.FromCodePage(std::move(restored));
      return code;
    }
    ReportError(code);
    // Damaged data and checksum mismatches empty the output; malformed containers leave it.
    if (code == format::kDamagedCompressedString || code == format::kCrcDataError) output.clear();
    return code;
  }

  // Empty until OnErrorCode sets it; errors are then reported by the returned code alone.
  ErrorCodeHandler handler_;

 private:
  control::ControlServices services_;
  std::unique_ptr<host::EngineProxy> engine_;
};

namespace control {

struct ControlFactory {
  static std::unique_ptr<ZUVStringCompress> Make(ControlServices services) {
    return std::unique_ptr<ZUVStringCompress>(
        new ZUVStringCompress(std::make_unique<ZUVStringCompress::Impl>(std::move(services))));
  }
  static std::int32_t ByteUncompressReusing(ZUVStringCompress& control, std::span<const std::uint8_t> input,
                                            std::vector<std::uint8_t>& output) {
    return control.impl_->ByteUncompressInto(input, output);
  }
};

std::unique_ptr<ZUVStringCompress> MakeControl(ControlServices services) {
  return ControlFactory::Make(std::move(services));
}

std::int32_t ByteUncompressReusing(ZUVStringCompress& control, std::span<const std::uint8_t> input,
                                   std::vector<std::uint8_t>& output) {
  return ControlFactory::ByteUncompressReusing(control, input, output);
}

}  // namespace control

// A control made this way uses the default services, whereas MakeControl lets the caller supply
// them. Both end in the constructor that takes an Impl.
ZUVStringCompress::ZUVStringCompress() : ZUVStringCompress(std::make_unique<Impl>(control::ControlServices{})) {}

ZUVStringCompress::ZUVStringCompress(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defaulted here, where Impl is a complete type, because the unique_ptr needs its full definition
// to delete it.
ZUVStringCompress::~ZUVStringCompress() = default;

std::int32_t ZUVStringCompress::ByteCompress(const ByteArray& InputByte, ByteArray& OutPutByte) {
  return ByteCompress(InputByte ? std::span<const std::uint8_t>(*InputByte) : std::span<const std::uint8_t>(),
                      OutPutByte);
}

std::int32_t ZUVStringCompress::ByteCompress(std::span<const std::uint8_t> InputByte, ByteArray& OutPutByte) {
  host::EngineProxy& engine = impl_->PreparedEngine();
  if (InputByte.empty()) return impl_->ReportError(format::kEmptyByteArray);
  auto container = control::CompressToContainer(engine, InputByte);
  if (!container) return impl_->ReportError(format::kUnexpectedError);
  OutPutByte = std::move(*container);
  return format::kNoError;
}

std::int32_t ZUVStringCompress::StringCompress(std::string_view InputString, Text& OutPutString) {
  return impl_->StringCompressWith(InputString, OutPutString, TextCodePage());
}

std::int32_t ZUVStringCompress::ByteUncompress(const ByteArray& InputByte, ByteArray& OutPutByte) {
  return ByteUncompress(InputByte ? std::span<const std::uint8_t>(*InputByte) : std::span<const std::uint8_t>(),
                        OutPutByte);
}

std::int32_t ZUVStringCompress::ByteUncompress(std::span<const std::uint8_t> InputByte, ByteArray& OutPutByte) {
  if (!OutPutByte) return impl_->ByteUncompressIntoNoValue(InputByte, OutPutByte);
  std::vector<std::uint8_t> output;
  const std::int32_t code = impl_->ByteUncompressInto(InputByte, output);
  if (code == format::kNoError) OutPutByte = std::move(output);
  return code;
}

std::int32_t ZUVStringCompress::StringUncompress(std::string_view InputString, Text& OutPutString) {
  return impl_->StringUncompressWith(InputString, OutPutString, TextCodePage());
}

#if defined(_WIN32)
std::int32_t ZUVStringCompress::StringCompress(std::wstring_view InputString, std::wstring& OutPutString) {
  return impl_->StringCompressWith(InputString, OutPutString, WideTextCodePage());
}

std::int32_t ZUVStringCompress::StringUncompress(std::wstring_view InputString, std::wstring& OutPutString) {
  return impl_->StringUncompressWith(InputString, OutPutString, WideTextCodePage());
}
#endif

std::string ZUVStringCompress::ControlName() const { return kApplicationTitle; }

void ZUVStringCompress::About() {
  platform::ShowModalForm(control::Form1(kApplicationTitle, kWebAddress, kContactEmail));
}

void ZUVStringCompress::OnErrorCode(ErrorCodeHandler handler) { impl_->handler_ = std::move(handler); }

std::string ResultMessage(std::int32_t code) { return format::MessageOf(code); }

// The handler is not tied to a control: it is set once for the host code that all controls share.
void SetMessageBoxHandler(MessageBoxHandler handler) { host::SetMessageHandler(std::move(handler)); }

}  // namespace zuv
