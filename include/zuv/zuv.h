/* ZUVStringCompress from C and other languages.
 *
 * Each operation answers its result code (zuv/result_codes.h: 0 success, 1 empty string,
 * 2 not a container, 3 damaged data, 4 checksum mismatch, 5 empty byte array, 255
 * unexpected), after calling the error handler for a failure; or -1 when the control raised an error (5001: the
 * engine could not be prepared; 5002: the system's ANSI code page is not a single-byte
 * one), whose number, description and reason zuv_error_number, zuv_error_description
 * and zuv_error_reason then give. The output of a successful operation stays in a buffer
 * the control owns until its next successful operation; failures leave it alone. Text is
 * UTF-8 on every system (on Windows the control stores it through the ANSI code page, as
 * its own text). One control is used by one thread at a time; controls on different
 * threads may run at once.
 *
 * Byte input is read where it is, never copied. A NULL control, or a NULL input or text
 * with a size other than 0, answers -1 with error ZUV_ERROR_INVALID_ARGUMENT; for a NULL
 * control, zuv_error_number(NULL) and zuv_error_description(NULL) give that error (kept
 * per thread). */
#ifndef ZUV_ZUV_H
#define ZUV_ZUV_H

#include <stddef.h>
#include <stdint.h>

#include "zuv/error_numbers.h"
#include "zuv/job_results.h"
#include "zuv/result_codes.h"

#if defined(_WIN32)
/* Exported from zuvstringcompress.dll; see zuv/api.h. */
#if defined(ZUV_BUILDING_LIBRARY)
#define ZUV_C_API __declspec(dllexport)
#elif defined(ZUV_STATIC_LIBRARY)
#define ZUV_C_API
#else
#define ZUV_C_API __declspec(dllimport)
#endif
#else
#define ZUV_C_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zuv_control zuv_control;

/* number and description are the control's own; the handler's context is passed back. */
typedef void (*zuv_error_handler)(void* context, int32_t number, const char* description);

/* A new control, or NULL when memory runs out. The engine is prepared by its first
 * operation, not here. */
ZUV_C_API zuv_control* zuv_create(void);
/* Releases the control and its output buffer; NULL is ignored. */
ZUV_C_API void zuv_destroy(zuv_control* control);
/* The handler every failing operation of this control calls, on the operation's thread,
 * before it answers (NULL: none). */
ZUV_C_API void zuv_set_error_handler(zuv_control* control, zuv_error_handler handler, void* context);

/* The four operations: 0, the output (zuv_output) holds the result; a code from 1 to 255;
 * or -1 with the raised error. Byte compress answers 5 for no bytes; string compress 1 for
 * an empty text; the uncompress operations 5 or 1 for empty input, 2 for input that is not
 * a well-formed container, 3 for damaged data, 4 for a checksum mismatch. A failure,
 * whatever it is, leaves the output of the last successful operation in place.
 * input NULL stands for an unallocated array (code 5, like an empty one). */
ZUV_C_API int32_t zuv_byte_compress(zuv_control* control, const uint8_t* input, size_t size);
ZUV_C_API int32_t zuv_byte_uncompress(zuv_control* control, const uint8_t* input, size_t size);
ZUV_C_API int32_t zuv_string_compress(zuv_control* control, const char* text, size_t size);
ZUV_C_API int32_t zuv_string_uncompress(zuv_control* control, const char* text, size_t size);

/* The last successful operation's output (text outputs end with an extra 0 byte not
 * counted in size). Valid until the next successful operation or zuv_destroy. The control
 * also keeps the memory of the byte output before the last (until a text operation
 * succeeds, or zuv_destroy): zuv_byte_uncompress restores into it where it fits, so that
 * calls on outputs of like sizes do not take fresh memory each time. */
ZUV_C_API const uint8_t* zuv_output(const zuv_control* control, size_t* size);

/* The error raised by the last operation that answered -1 (control NULL: the last such
 * call of this thread that had no control). Raised errors: 5001 engine unavailable, 5002
 * multi-byte ANSI code page, 5003 a NULL argument, 6 input longer than 2,147,483,647
 * bytes, 7 out of memory, 51 internal error. */
ZUV_C_API int32_t zuv_error_number(const zuv_control* control);
ZUV_C_API const char* zuv_error_description(const zuv_control* control);
/* Why that error happened, for people: which path, which check, which system error, e.g.
 * "cache folder /tmp/zuv-1000/ZUVSoftware is owned by another user" for 5001 (whose
 * description is a fixed text). "" when the error says nothing more, or before any error.
 * Valid until the control's next raised error or zuv_destroy. */
ZUV_C_API const char* zuv_error_reason(const zuv_control* control);

/* The library's version, "MAJOR.MINOR.PATCH" (ZUV_VERSION_STRING of zuv/version.h when
 * the program was built against this library's headers); a static text. Any thread. */
ZUV_C_API const char* zuv_version(void);

/* The application title; valid while the control lives. */
ZUV_C_API const char* zuv_control_name(zuv_control* control);
/* Shows the About box; answers 0 when it was closed, -1 on a raised error. */
ZUV_C_API int32_t zuv_about(zuv_control* control);

/* Message boxes (an engine that cannot be loaded shows one, modal) go to handler instead of
 * a window or standard error, in every control of the process; NULL restores the default.
 * A library user's process can so keep a box from blocking it. */
typedef void (*zuv_message_box_handler)(void* context, const char* caption, const char* text);
ZUV_C_API void zuv_set_message_box_handler(zuv_message_box_handler handler, void* context);

/* Background gzip file jobs, one at a time in the process (see zuv/file_job.h).
 * zuv_gzip_start (level 0..9) and zuv_gunzip_start answer a job, or NULL with the error in
 * zuv_error_number(NULL): 5001 the engine cannot be prepared, 5004 the engine did not start
 * the job (one is running, a path is longer than 255 bytes, the destination is the source,
 * a bad level, no worker thread), 5003 a NULL path. The job's calls may come from any
 * thread, one at a time; zuv_job_free releases the handle (a running job goes on). Once a
 * job has ended, its answers are its own, kept: a job started later changes none of them,
 * and pause, resume and cancel do nothing. */
typedef struct zuv_job zuv_job;
ZUV_C_API zuv_job* zuv_gzip_start(const char* source, const char* destination, int32_t level);
/* As zuv_gzip_start, compressing on threads threads (1..64, more taken as 64; below 1:
 * 5004), as zuv::FileJob::Gzip with a thread count does. */
ZUV_C_API zuv_job* zuv_gzip_start_threads(const char* source, const char* destination, int32_t level, int32_t threads);
/* As zuv_gzip_start_threads, with the original file's name (NULL or "" for none; at most
 * 255 bytes, else 5004) and modification time (seconds since 1970, 0 for none) in the gzip
 * header, as zuv::FileJob::Gzip with GzipHeaderFields does. The other starts store neither. */
ZUV_C_API zuv_job* zuv_gzip_start_named(const char* source, const char* destination, int32_t level, int32_t threads,
                                        const char* name, uint32_t modified);
ZUV_C_API zuv_job* zuv_gunzip_start(const char* source, const char* destination);
ZUV_C_API int32_t zuv_job_running(const zuv_job* job); /* 1 while it runs, else 0 */
ZUV_C_API int32_t zuv_job_percent(const zuv_job* job); /* 0..100 */
ZUV_C_API void zuv_job_pause(zuv_job* job);
ZUV_C_API void zuv_job_resume(zuv_job* job);
/* Pauses the job and stops it at its next step (within about 50 ms); the destination keeps
 * what was written. */
ZUV_C_API void zuv_job_cancel(zuv_job* job);
/* Once it no longer runs: its result (ZUV_JOB_DONE or another code of zuv/job_results.h),
 * whether a decompression met damaged or cut-short data, whether bytes that start no gzip
 * member followed complete data (zeros up to the end of the file do not), and whether
 * zuv_job_cancel stopped it before its end (its result is then ZUV_JOB_DONE, its
 * destination holds a part). -1 for a NULL job. */
ZUV_C_API int32_t zuv_job_result(const zuv_job* job);
ZUV_C_API int32_t zuv_job_damaged(const zuv_job* job);
ZUV_C_API int32_t zuv_job_trailing_garbage(const zuv_job* job);
ZUV_C_API int32_t zuv_job_cancelled(const zuv_job* job);
ZUV_C_API void zuv_job_free(zuv_job* job);
/* What a job result code means ("is not a gzip file"), a phrase that follows the file it
 * names; "" for a code that is not a job result. */
ZUV_C_API const char* zuv_job_result_meaning(int32_t code);

/* The processor's speed ("2400 MHz"), vendor and brand texts, written into buffer (size
 * bytes, terminator included, cut if longer). Answer the text's length, or -1 with the error
 * in zuv_error_number(NULL). */
ZUV_C_API int32_t zuv_processor_speed(char* buffer, size_t size);
ZUV_C_API int32_t zuv_processor_vendor(char* buffer, size_t size);
ZUV_C_API int32_t zuv_processor_brand(char* buffer, size_t size);

#ifdef __cplusplus
}
#endif

#endif /* ZUV_ZUV_H */
