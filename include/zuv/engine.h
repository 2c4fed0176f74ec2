/* The compression engine's exports, for programs that load the engine library themselves.
 *
 * Every request is one call of interface1 with a command name (a zero-terminated
 * lower-case text, matched exactly) and three arguments; see README.md for the commands.
 *
 * The calling shape by system (the commands, their arguments and results are the same):
 * - 32-bit Windows: a window procedure, __stdcall, four 32-bit slots (the name in the
 *   window-handle slot) and a 32-bit result; a host may call it through CallWindowProcA.
 * - 64-bit Windows: the x64 convention (Windows has only one), four pointer-wide slots and
 *   a pointer-wide result (LRESULT's width) that holds the 32-bit answer sign-extended, so
 *   a caller that reads only 32 bits gets the same value. Unlike a window procedure's
 *   32-bit message slot, a1 is pointer-wide, since it carries addresses: a host calls
 *   interface1 through its own type, not through CallWindowProc, which would cut a1 to
 *   32 bits.
 * - Linux: the C convention, pointer-wide slots and a 32-bit result. */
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

/* What interface1 answers: a 32-bit value, carried pointer-wide on 64-bit Windows. */
#if defined(_WIN64)
typedef intptr_t zuv_engine_result;
#else
typedef int32_t zuv_engine_result;
#endif

/* Runs one command; answers its 32-bit result. */
ZUV_ENGINE_EXPORT zuv_engine_result ZUV_ENGINE_CALL interface1(const char* name, intptr_t a1, intptr_t a2,
                                                               intptr_t a3);
/* Sets the file jobs' deflate level: answers the level (0..9), or 10 when it is refused. */
ZUV_ENGINE_EXPORT int32_t ZUV_ENGINE_CALL complevel(int32_t level);
/* Stores value as the job's finished flag, like the command "setfinished"; answers 0. */
ZUV_ENGINE_EXPORT int32_t ZUV_ENGINE_CALL setfim(int32_t value);

typedef zuv_engine_result(ZUV_ENGINE_CALL* zuv_interface1_fn)(const char*, intptr_t, intptr_t, intptr_t);
typedef int32_t(ZUV_ENGINE_CALL* zuv_complevel_fn)(int32_t);
typedef int32_t(ZUV_ENGINE_CALL* zuv_setfim_fn)(int32_t);

#ifdef __cplusplus
}
#endif

#endif /* ZUV_ENGINE_H */
