#include "host/engine_proxy.h"

#include <algorithm>
#include <vector>

#include "format/code_page.h"
#include "host/modClass.h"
#include "zuv/engine_commands.h"

namespace zuv::host {
namespace {

namespace command = engine_command;

// A text command's buffer: the engine writes at most this many bytes, its terminator
// included.
constexpr std::size_t kTextBufferSize = 256;

// A length or capacity in the engine's signed argument slot: the engine reads it unsigned.
std::int32_t LengthArgument(std::size_t length) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(length));
}

// A text and its terminator; file names pass as the bytes they are.
std::vector<std::uint8_t> TerminatedBytes(const std::string& text) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

}  // namespace

EngineProxy::EngineProxy(std::shared_ptr<HostEnvironment> environment)
    : host_(std::make_unique<modClass>(std::move(environment))) {}

EngineProxy::~EngineProxy() { host_->Deinit(); }

void EngineProxy::Prepare() {
  if (host_->IsLoaded()) return;  // what Init does then, without the call on every operation
  const bool fOrceinit = false;
  host_->Init(fOrceinit);
  if (!host_->IsLoaded()) throw EngineUnavailableError(host_->NotLoadedReason());
}

// The codec sequences send the engine's own names, which go as they are.
CodecOutcome EngineProxy::Inflate(std::span<const std::uint8_t> payload, std::span<std::uint8_t> output) {
  host_->CallCommand(command::kSourceLength, LengthArgument(payload.size()), 0, 0);
  host_->CallCommand(command::kDestinationCapacity, LengthArgument(output.size()), 0, 0);
  CodecOutcome outcome;
  outcome.status = host_->CallCommandDirect(command::kInflate, payload, output);
  if (outcome.status == 0)
    outcome.size = static_cast<std::uint32_t>(host_->CallCommand(command::kWrittenLength, 0, 0, 0));
  return outcome;
}

CodecOutcome EngineProxy::CompressInto(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
  const std::int32_t length = LengthArgument(input.size());
  host_->CallCommand(command::kCompressLength, length, 0, 0);
  host_->CallCommand(command::kDestinationCapacity, LengthArgument(output.size()), 0, 0);
  CodecOutcome outcome;
  outcome.status = host_->CallCommandDirect(command::kCompressIntoBuffer, input, output);
  if (outcome.status == 0)
    outcome.size = static_cast<std::uint32_t>(host_->CallCommand(command::kWrittenLength, length, 0, 0));
  return outcome;
}

std::int32_t EngineProxy::SetCompressionLevel(std::int32_t level) {
  return host_->CallCommand(command::kCompressionLevel, level, 0, 0);
}
std::int32_t EngineProxy::SetJobThreads(std::int32_t threads) {
  return host_->CallCommand(command::kJobThreads, threads, 0, 0);
}
std::int32_t EngineProxy::SetHeaderName(const std::string& name) {
  return TextsCommand(command::kHeaderName, name, std::string());
}
std::int32_t EngineProxy::SetHeaderTime(std::uint32_t seconds) {
  return host_->CallCommand(command::kHeaderTime, static_cast<std::int32_t>(seconds), 0, 0);
}
void EngineProxy::ClearFinished() { host_->CallCommand(command::kSetFinished, 0, 0, 0); }

std::int32_t EngineProxy::StartGzip(const std::string& source, const std::string& destination) {
  return TextsCommand(command::kGzipFile, source, destination);
}
std::int32_t EngineProxy::StartGunzip(const std::string& source, const std::string& destination) {
  return TextsCommand(command::kGunzipFile, source, destination);
}

bool EngineProxy::JobRunning() { return host_->CallCommand(command::kStatus, 0, 0, 0) != 0; }
std::int32_t EngineProxy::JobPercentage() { return host_->CallCommand(command::kPercentage, 0, 0, 0); }
void EngineProxy::PauseJob() { host_->CallCommand(command::kPause, 0, 0, 0); }
void EngineProxy::ResumeJob() { host_->CallCommand(command::kResume, 0, 0, 0); }
void EngineProxy::CancelJob() { host_->CallCommand(command::kCancel, 0, 0, 0); }
std::int32_t EngineProxy::JobResult() { return host_->CallCommand(command::kResult, 0, 0, 0); }
std::int32_t EngineProxy::JobReadError() { return host_->CallCommand(command::kReadError, 0, 0, 0); }
std::int32_t EngineProxy::JobTrailingGarbage() { return host_->CallCommand(command::kTrailingGarbage, 0, 0, 0); }
std::int32_t EngineProxy::JobCancelled() { return host_->CallCommand(command::kJobCancelled, 0, 0, 0); }

std::string EngineProxy::ProcessorSpeed() { return TextCommand(command::kProcessorSpeed); }
std::string EngineProxy::ProcessorVendor() { return TextCommand(command::kProcessorVendor); }
std::string EngineProxy::ProcessorBrand() { return TextCommand(command::kProcessorBrand); }

std::int32_t EngineProxy::NumberCommand(const std::string& command, std::int32_t a1, std::int32_t a2, std::int32_t a3) {
  return host_->CallWindowLONG(command, a1, a2, a3);
}

std::int32_t EngineProxy::TextsCommand(const std::string& command, const std::string& text1, const std::string& text2) {
  std::vector<std::uint8_t> first = TerminatedBytes(text1);
  std::vector<std::uint8_t> second = TerminatedBytes(text2);
  std::vector<std::uint8_t> unused(4, ' ');
  return host_->CallWindowExt(command, first, second, unused);
}

std::string EngineProxy::TextCommand(const std::string& command) {
  std::vector<std::uint8_t> text(kTextBufferSize, 0);
  std::vector<std::uint8_t> unused1(1, 0);
  std::vector<std::uint8_t> unused2(4, ' ');
  host_->CallWindowExt(command, text, unused1, unused2);
  const auto end = std::find(text.begin(), text.end(), 0);
  return format::CodePageToUtf8(
      std::span<const std::uint8_t>(text.data(), static_cast<std::size_t>(end - text.begin())));
}

}  // namespace zuv::host
