// Direct use of the compression engine that ZUVStringCompress carries: the same cache
// file and loader as the control, for callers that want the engine's other commands
// (background gzip file jobs, processor information).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zuv/api.h"
#include "zuv/control_error.h"

namespace zuv {

class ZUV_API EngineSession {
 public:
  // Prepares and loads the engine; throws ControlError 5001 when it cannot be prepared,
  // and 5001 too when it could not be loaded (after the message box).
  EngineSession();
  ~EngineSession();
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

  // A command with numeric arguments ("status", "getporcentagem", "pause", ...).
  std::int32_t Call(const std::string& command, std::int32_t a1 = 0, std::int32_t a2 = 0, std::int32_t a3 = 0);
  // A command whose two arguments are texts, such as the file jobs' source and
  // destination paths ("compress", "uncompress").
  std::int32_t CallWithTexts(const std::string& command, const std::string& text1, const std::string& text2);
  // A text command ("cpuspeed", "getcpuname", "getbrandstring"): its text.
  std::string Text(const std::string& command);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zuv
