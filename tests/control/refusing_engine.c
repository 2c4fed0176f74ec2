/* A stand-in for the engine library whose every command answers 1: its compressor never
 * succeeds, nor does its decompressor. */
#include "zuv/engine.h"

ZUV_ENGINE_EXPORT zuv_engine_result ZUV_ENGINE_CALL interface1(const char* name, intptr_t a1, intptr_t a2,
                                                               intptr_t a3) {
  (void)name;
  (void)a1;
  (void)a2;
  (void)a3;
  return 1;
}
