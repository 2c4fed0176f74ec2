#include "zuv/ZUVStringCompress.h"

#include "about_form.h"
#include "control_services.h"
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
  explicit Impl(control::ControlServices services) : services_(std::move(services)) {}

  ~Impl() {
    if (host_ && host_->IsLoaded()) host_->Deinit();
  }

  // Every operation starts here. Text needs a single-byte code page (5002 otherwise). A
  // load failure has shown its message box; the operation then fails with 5001 rather
  // than work without an engine.
  host::modClass& PreparedHost() {
    if (!services_.codePageIsSingleByte()) throw format::MultiByteCodePageError();
    if (!host_) host_ = std::make_unique<host::modClass>(services_.environment);
    const bool fOrceinit = false;
    host_->Init(fOrceinit);
    if (!host_->IsLoaded()) throw host::EngineUnavailableError(host_->NotLoadedReason());
    return *host_;
  }

  // Raises ErrorCode with the code's number and message, then answers the code.
  std::int32_t ReportError(std::int32_t code) {
    std::int32_t ErrorNumber = format::ReportedNumber(code);
    std::string ErrorDescription = format::MessageOf(code);
    if (handler_) handler_(ErrorNumber, ErrorDescription);
    return code;
  }

  ErrorCodeHandler handler_;

 private:
  control::ControlServices services_;
  std::unique_ptr<host::modClass> host_;
};

namespace control {

struct ControlFactory {
  static std::unique_ptr<ZUVStringCompress> Make(ControlServices services) {
    return std::unique_ptr<ZUVStringCompress>(
        new ZUVStringCompress(std::make_unique<ZUVStringCompress::Impl>(std::move(services))));
  }
};

std::unique_ptr<ZUVStringCompress> MakeControl(ControlServices services) {
  return ControlFactory::Make(std::move(services));
}

}  // namespace control

ZUVStringCompress::ZUVStringCompress() : ZUVStringCompress(std::make_unique<Impl>(control::ControlServices{})) {}

ZUVStringCompress::ZUVStringCompress(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ZUVStringCompress::~ZUVStringCompress() = default;

std::int32_t ZUVStringCompress::ByteCompress(const ByteArray& InputByte, ByteArray& OutPutByte) {
  return ByteCompress(InputByte ? std::span<const std::uint8_t>(*InputByte) : std::span<const std::uint8_t>(), OutPutByte);
}

std::int32_t ZUVStringCompress::ByteCompress(std::span<const std::uint8_t> InputByte, ByteArray& OutPutByte) {
  host::modClass& host = impl_->PreparedHost();
  if (InputByte.empty()) return impl_->ReportError(format::kEmptyByteArray);
  auto container = control::CompressToContainer(host, InputByte);
  if (!container) return impl_->ReportError(format::kUnexpectedError);
  OutPutByte = std::move(*container);
  return format::kNoError;
}

std::int32_t ZUVStringCompress::StringCompress(const Text& InputString, Text& OutPutString) {
  host::modClass& host = impl_->PreparedHost();
  if (InputString.empty()) return impl_->ReportError(format::kEmptyString);
  const std::vector<std::uint8_t> bytes = format::TextToCodePage(InputString);
  const auto container = control::CompressToContainer(host, bytes);
  if (!container) return impl_->ReportError(format::kUnexpectedError);
  OutPutString = format::CodePageToText(*container);
  return format::kNoError;
}

std::int32_t ZUVStringCompress::ByteUncompress(const ByteArray& InputByte, ByteArray& OutPutByte) {
  return ByteUncompress(InputByte ? std::span<const std::uint8_t>(*InputByte) : std::span<const std::uint8_t>(),
                        OutPutByte);
}

std::int32_t ZUVStringCompress::ByteUncompress(std::span<const std::uint8_t> InputByte, ByteArray& OutPutByte) {
  host::modClass& host = impl_->PreparedHost();
  if (InputByte.empty()) return impl_->ReportError(format::kEmptyByteArray);
  std::vector<std::uint8_t> output;
  const std::int32_t code = control::UncompressContainer(host, InputByte, output);
  if (code != format::kNoError) return impl_->ReportError(code);
  OutPutByte = std::move(output);
  return format::kNoError;
}

std::int32_t ZUVStringCompress::StringUncompress(const Text& InputString, Text& OutPutString) {
  host::modClass& host = impl_->PreparedHost();
  if (InputString.empty()) return impl_->ReportError(format::kEmptyString);
  const std::vector<std::uint8_t> container = format::TextToCodePage(InputString);
  std::vector<std::uint8_t> output;
  const std::int32_t code = control::UncompressContainer(host, container, output);
  if (code == format::kNoError) {
    OutPutString = format::CodePageToText(output);
    return code;
  }
  impl_->ReportError(code);
  // Damaged data and checksum mismatches empty the output; malformed containers leave it.
  if (code == format::kDamagedCompressedString || code == format::kCrcDataError) OutPutString.clear();
  return code;
}

std::string ZUVStringCompress::ControlName() const { return kApplicationTitle; }

void ZUVStringCompress::About() { platform::ShowModalForm(format::Form1(kApplicationTitle, kWebAddress, kContactEmail)); }

void ZUVStringCompress::OnErrorCode(ErrorCodeHandler handler) { impl_->handler_ = std::move(handler); }

std::string ResultMessage(std::int32_t code) { return format::MessageOf(code); }

void SetMessageBoxHandler(MessageBoxHandler handler) { host::SetMessageHandler(std::move(handler)); }

}  // namespace zuv
