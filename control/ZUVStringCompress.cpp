#include "zuv/ZUVStringCompress.h"

#include "about_form.h"
#include "message_boxes.h"
#include "modClass.h"
#include "operations.h"
#include "platform/modal_form.h"
#include "result_codes.h"
#include "text_conversion.h"
#include "zuv/build_settings.h"

namespace zuv {

class ZUVStringCompress::Impl {
 public:
  explicit Impl(std::shared_ptr<host::HostEnvironment> environment) : environment_(std::move(environment)) {}

  ~Impl() {
    if (host_ && host_->IsLoaded()) host_->Deinit();
  }

  // Every operation starts here. Text needs a single-byte code page (5002 otherwise). A
  // load failure has shown its message box; the operation then fails with 5001 rather
  // than work without an engine.
  host::modClass& PreparedHost() {
    if (!environment_->CodePageIsSingleByte()) throw control::MultiByteCodePageError();
    if (!host_) host_ = std::make_unique<host::modClass>(environment_);
    const bool fOrceinit = false;
    host_->Init(fOrceinit);
    if (!host_->IsLoaded()) throw host::EngineUnavailableError();
    return *host_;
  }

  // Raises ErrorCode with the code's number and message, then answers the code.
  std::int32_t ReportError(std::int32_t code) {
    std::int32_t ErrorNumber = control::ReportedNumber(code);
    std::string ErrorDescription = control::MessageOf(code);
    if (handler_) handler_(ErrorNumber, ErrorDescription);
    return code;
  }

  ErrorCodeHandler handler_;

 private:
  std::shared_ptr<host::HostEnvironment> environment_;
  std::unique_ptr<host::modClass> host_;
};

ZUVStringCompress::ZUVStringCompress() : ZUVStringCompress(host::SystemEnvironment()) {}

ZUVStringCompress::ZUVStringCompress(std::shared_ptr<host::HostEnvironment> environment)
    : impl_(std::make_unique<Impl>(std::move(environment))) {}

ZUVStringCompress::~ZUVStringCompress() = default;

std::int32_t ZUVStringCompress::ByteCompress(const ByteArray& InputByte, ByteArray& OutPutByte) {
  host::modClass& host = impl_->PreparedHost();
  if (!InputByte || InputByte->empty()) return impl_->ReportError(control::kEmptyByteArray);
  auto container = control::CompressToContainer(host, *InputByte);
  if (!container) return impl_->ReportError(control::kUnexpectedError);
  OutPutByte = std::move(*container);
  return control::kNoError;
}

std::int32_t ZUVStringCompress::StringCompress(const Text& InputString, Text& OutPutString) {
  host::modClass& host = impl_->PreparedHost();
  if (InputString.empty()) return impl_->ReportError(control::kEmptyString);
  const std::vector<std::uint8_t> bytes = control::TextToCodePage(InputString);
  const auto container = control::CompressToContainer(host, bytes);
  if (!container) return impl_->ReportError(control::kUnexpectedError);
  OutPutString = control::CodePageToText(*container);
  return control::kNoError;
}

std::int32_t ZUVStringCompress::ByteUncompress(const ByteArray& InputByte, ByteArray& OutPutByte) {
  host::modClass& host = impl_->PreparedHost();
  if (!InputByte || InputByte->empty()) return impl_->ReportError(control::kEmptyByteArray);
  std::vector<std::uint8_t> output;
  const std::int32_t code = control::UncompressContainer(host, *InputByte, output);
  if (code != control::kNoError) return impl_->ReportError(code);
  OutPutByte = std::move(output);
  return control::kNoError;
}

std::int32_t ZUVStringCompress::StringUncompress(const Text& InputString, Text& OutPutString) {
  host::modClass& host = impl_->PreparedHost();
  if (InputString.empty()) return impl_->ReportError(control::kEmptyString);
  const std::vector<std::uint8_t> container = control::TextToCodePage(InputString);
  std::vector<std::uint8_t> output;
  const std::int32_t code = control::UncompressContainer(host, container, output);
  if (code == control::kNoError) {
    OutPutString = control::CodePageToText(output);
    return code;
  }
  impl_->ReportError(code);
  // Damaged data and checksum mismatches empty the output; malformed containers leave it.
  if (code == control::kDamagedCompressedString || code == control::kCrcDataError) OutPutString.clear();
  return code;
}

std::string ZUVStringCompress::ControlName() const { return kApplicationTitle; }

void ZUVStringCompress::About() { platform::ShowModalForm(control::Form1(kApplicationTitle, kWebAddress, kContactEmail)); }

void ZUVStringCompress::OnErrorCode(ErrorCodeHandler handler) { impl_->handler_ = std::move(handler); }

std::string ResultMessage(std::int32_t code) { return control::MessageOf(code); }

void SetMessageBoxHandler(MessageBoxHandler handler) { host::SetMessageHandler(std::move(handler)); }

}  // namespace zuv
