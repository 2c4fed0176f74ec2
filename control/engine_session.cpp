/*
 * Forwards a session's commands by name to the engine proxy it owns, which is prepared once, as
 * the session is constructed.
 */
#include "zuv/engine_session.h"

#include "host/engine_proxy.h"

namespace zuv {

class EngineSession::Impl {
 public:
  // If Prepare throws, the EngineSession constructor throws too, so no session exists whose engine
  // failed to prepare.
  Impl() { engine.Prepare(); }
  host::EngineProxy engine;
};

EngineSession::EngineSession() : impl_(std::make_unique<Impl>()) {}
EngineSession::~EngineSession() = default;

std::int32_t EngineSession::Call(const std::string& command, std::int32_t a1, std::int32_t a2, std::int32_t a3) {
  return impl_->engine.NumberCommand(command, a1, a2, a3);
}

std::int32_t EngineSession::CallWithTexts(const std::string& command, const std::string& text1,
                                          const std::string& text2) {
  return impl_->engine.TextsCommand(command, text1, text2);
}

std::string EngineSession::Text(const std::string& command) { return impl_->engine.TextCommand(command); }

}  // namespace zuv
