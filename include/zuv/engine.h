/* The compression engine's exports, for programs that load the engine library themselves
 * (libzuvengine.so, zuvengine.dll).
 *
 * Every request is one call of interface1 with a command name and three arguments. The
 * name is a zero-terminated lower-case text, matched exactly (case, length and terminator:
 * "Compress", "compress " and "comp" match nothing); an unknown name answers 0. The names
 * are listed in zuv/engine_commands.h. a3 is never read.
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
 * - Linux: the C convention, pointer-wide slots and a 32-bit result.
 *
 *   command                          a1              a2              result
 *   "stringcompresslen", "sourcelen" source length   -               0; sets SourceLength
 *   "destlen"                        capacity        -               0; sets DestLength
 *   "stringcompresslen2"             -               -               DestLength
 *   "stringcompress"                 source bytes    destination     zlib status; capacity
 *                                                                    SourceLength + 20
 *   "stringcompressbuf"              source bytes    destination     zlib status; capacity
 *                                                                    DestLength
 *   "stringuncompress"               compressed      destination     zlib status; capacity
 *                                    bytes                           DestLength
 *   "compress", "netcompress"        source path     gzip path       0 started, 1 not
 *   "uncompress", "netuncompress"    gzip path       destination     0 started, 1 not
 *   "status"                         -               -               1 while a job runs; once
 *                                                                    0, every answer is final
 *   "getintret"                      -               -               the job's result code
 *                                                                    (zuv/job_results.h)
 *   "getporcentagem"                 -               -               progress 0..100
 *   "pause", "resume", "cancel"      -               -               0 (a cancel also pauses
 *                                                                    the job, which stops at
 *                                                                    its next step)
 *   "getfinished" / "setfinished"    - / value       -               the finished flag / 0
 *   "readerror"                      -               -               1 when the last gunzip's
 *                                                                    data was damaged or cut
 *   "trailinggarbage"                -               -               1 when bytes that start no
 *                                                                    member followed whole data
 *                                                                    (zeros up to the end of the
 *                                                                    file, a tape's padding, are
 *                                                                    passed over: 0)
 *   "jobcancelled"                   -               -               1 when a cancel stopped the
 *                                                                    last job before its end
 *   "compressionlevel"               level           -               0 when 0..9 was taken, else 1
 *   "jobthreads"                     thread count    -               0 when taken (1..64, more
 *                                                                    count as 64), else 1
 *   "jobheadername"                  file name or    -               0 when taken, 1 when longer
 *                                    NULL                            than 255 bytes
 *   "jobheadertime"                  seconds since   -               0
 *                                    1970 (unsigned)
 *   "cpuspeed", "getcpuname",        text buffer     -               0; writes at most 256
 *   "getbrandstring"                 (>= 64 bytes)                   bytes, terminator included
 *
 * The codec registers SourceLength and DestLength belong to the calling thread. After a
 * successful codec command DestLength is the number of bytes written; after a failure it
 * still holds the capacity. zlib statuses: 0 done, -5 does not fit (or the stream is cut
 * short), -3 not a valid zlib stream, 2 a preset dictionary is needed, -2 a required
 * address is null, -4 out of memory. A job command answers 1 and starts nothing while a
 * job is running, when a path is longer than 255 bytes, when the destination is the source
 * (the same file however the paths reach it), or when no worker thread can be made. One
 * job runs at a time in the process; its result and flags are the engine's, kept until the
 * next job starts. The settings ("compressionlevel", "jobthreads", "jobheadername",
 * "jobheadertime") hold for every job started after them until changed. A compression
 * job writes zlib's plain gzip header (no name, time 0) unless a name or a time was set:
 * the header then holds them, the name as its bytes are (a file's base name, as gzip
 * stores it; ISO 8859-1 by gzip's convention).
 *
 * Threads: the codec commands may run on several threads at once; the job commands and
 * complevel/setfim may come from any thread. README.md ("Calling the engine directly")
 * says more about the gzip jobs' steps and the faster inflate on Linux. */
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
ZUV_ENGINE_EXPORT zuv_engine_result ZUV_ENGINE_CALL interface1(const char* name, intptr_t a1, intptr_t a2, intptr_t a3);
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
