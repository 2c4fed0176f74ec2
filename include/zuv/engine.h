/* The compression engine's exports, for programs that load the engine library themselves.
 *
 * Every request is one call of interface1 with a command name (a zero-terminated
 * lower-case text, matched exactly) and three arguments; see README.md for the commands. */
#ifndef ZUV_ENGINE_H
#define ZUV_ENGINE_H

#include <stdint.h>

#if defined(_WIN32)
#define ZUV_ENGINE_CALL __stdcall
#define ZUV_ENGINE_EXPORT
#else
#define ZUV_ENGINE_CALL
#define ZUV_ENGINE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Runs one command; answers its 32-bit result. */
ZUV_ENGINE_EXPORT int32_t ZUV_ENGINE_CALL interface1(const char* name, intptr_t a1, intptr_t a2, intptr_t a3);
/* Sets the file jobs' deflate level: answers the level (0..9), or 10 when it is refused. */
ZUV_ENGINE_EXPORT int32_t ZUV_ENGINE_CALL complevel(int32_t level);
/* Stores value as the job's finished flag, like the command "setfinished"; answers 0. */
ZUV_ENGINE_EXPORT int32_t ZUV_ENGINE_CALL setfim(int32_t value);

typedef int32_t(ZUV_ENGINE_CALL* zuv_interface1_fn)(const char*, intptr_t, intptr_t, intptr_t);
typedef int32_t(ZUV_ENGINE_CALL* zuv_complevel_fn)(int32_t);
typedef int32_t(ZUV_ENGINE_CALL* zuv_setfim_fn)(int32_t);

#ifdef __cplusplus
}
#endif

#endif /* ZUV_ENGINE_H */
