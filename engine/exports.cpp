// The engine library's three exports. Every request reaches the engine through
// interface1; complevel and setfim are shortcuts for two of its commands.
#include "zuv/engine.h"

#include "engine/command_table.h"
#include "engine/compression_level.h"
#include "engine/job_state.h"

extern "C" {

ZUV_ENGINE_EXPORT zuv_engine_result ZUV_ENGINE_CALL interface1(const char* name, std::intptr_t a1, std::intptr_t a2,
                                                               std::intptr_t a3) {
  return zuv::engine::Dispatch(name, a1, a2, a3);
}

ZUV_ENGINE_EXPORT std::int32_t ZUV_ENGINE_CALL complevel(std::int32_t level) {
  return zuv::engine::SetCompressionLevelExport(static_cast<std::uint32_t>(level));
}

ZUV_ENGINE_EXPORT std::int32_t ZUV_ENGINE_CALL setfim(std::int32_t value) {
  zuv::engine::Job().Finished.store(value);
  return 0;
}

}  // extern "C"
