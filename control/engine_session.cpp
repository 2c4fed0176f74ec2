/*
 * Keeps an engine loaded for the life of a session and sends it commands by name. Texts travel as
 * zero-terminated byte buffers, and a text answer comes back in a buffer that is converted to
 * UTF-8.
 */
#include "zuv/engine_session.h"

#include <algorithm>

#include "code_page.h"
#include "modClass.h"

namespace zuv {
namespace {

constexpr std::size_t kTextBufferSize = 256;

// A text and its terminator; file names pass as the bytes they are.
std::vector<std::uint8_t> TerminatedBytes(const std::string& text) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

}  // namespace

class EngineSession::Impl {
 public:
  Impl() {
    const bool fOrceinit = false;
    host_.Init(fOrceinit);
    // When a constructor throws, its destructor does not run, so the Deinit below happens only for
    // an engine that did load.
    if (!host_.IsLoaded()) throw host::EngineUnavailableError(host_.NotLoadedReason());
  }
  ~Impl() { host_.Deinit(); }
  host::modClass host_;
};

EngineSession::EngineSession() : impl_(std::make_unique<Impl>()) {}
EngineSession::~EngineSession() = default;

std::int32_t EngineSession::Call(const std::string& command, std::int32_t a1, std::int32_t a2, std::int32_t a3) {
  return impl_->host_.CallWindowLONG(command, a1, a2, a3);
}

std::int32_t EngineSession::CallWithTexts(const std::string& command, const std::string& text1, const std::string& text2) {
  std::vector<std::uint8_t> first = TerminatedBytes(text1);
  std::vector<std::uint8_t> second = TerminatedBytes(text2);
  // CallWindowExt takes three buffers, so a slot the command does not need is filled with a
  // placeholder.
  std::vector<std::uint8_t> unused(4, ' ');
  return impl_->host_.CallWindowExt(command, first, second, unused);
}

std::string EngineSession::Text(const std::string& command) {
  // Zero-filled, so a command that writes nothing gives an empty text.
  std::vector<std::uint8_t> text(kTextBufferSize, 0);
  std::vector<std::uint8_t> unused1(1, 0);
  std::vector<std::uint8_t> unused2(4, ' ');
  impl_->host_.CallWindowExt(command, text, unused1, unused2);
  // If no zero is found, the end is the end of the buffer, and all 256 bytes are taken without
  // reading past it.
  const auto end = std::find(text.begin(), text.end(), 0);
  return format::CodePageToUtf8(std::span<const std::uint8_t>(text.data(), static_cast<std::size_t>(end - text.begin())));
}

}  // namespace zuv
