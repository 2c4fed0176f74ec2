/* ZUVStringCompress from C and other languages.
 *
 * Each operation answers its result code (0 success, 1 empty string, 2 not a container,
 * 3 damaged data, 4 checksum mismatch, 5 empty byte array, 255 unexpected), after calling
 * the error handler for a failure; or -1 when the control raised an error (5001: the
 * engine could not be prepared; 5002: the system's ANSI code page is not a single-byte
 * one), whose number, description and reason zuv_error_number, zuv_error_description
 * and zuv_error_reason then give. The output of a successful operation stays in a buffer
 * the control owns until its next successful operation; failures leave it alone. Text is
 * UTF-8 on every system (on Windows the control stores it through the ANSI code page, as
 * its own text). One control is used by one thread at a time; controls on different
 * threads may run at once. */
#ifndef ZUV_ZUV_H
#define ZUV_ZUV_H

#include <stddef.h>
#include <stdint.h>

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

ZUV_C_API zuv_control* zuv_create(void);
ZUV_C_API void zuv_destroy(zuv_control* control);
ZUV_C_API void zuv_set_error_handler(zuv_control* control, zuv_error_handler handler, void* context);

/* input NULL stands for an unallocated array (code 5, like an empty one). */
ZUV_C_API int32_t zuv_byte_compress(zuv_control* control, const uint8_t* input, size_t size);
ZUV_C_API int32_t zuv_byte_uncompress(zuv_control* control, const uint8_t* input, size_t size);
ZUV_C_API int32_t zuv_string_compress(zuv_control* control, const char* text, size_t size);
ZUV_C_API int32_t zuv_string_uncompress(zuv_control* control, const char* text, size_t size);

/* The last successful operation's output (text outputs end with an extra 0 byte not
 * counted in size). Valid until the next successful operation or zuv_destroy. */
ZUV_C_API const uint8_t* zuv_output(const zuv_control* control, size_t* size);

/* The error raised by the last operation that answered -1. */
ZUV_C_API int32_t zuv_error_number(const zuv_control* control);
ZUV_C_API const char* zuv_error_description(const zuv_control* control);
/* Why that error happened, for people: which path, which check, which system error, e.g.
 * "cache folder /tmp/zuv-1000/ZUVSoftware is owned by another user" for 5001 (whose
 * description is a fixed text). "" when the error says nothing more, or before any error.
 * Valid until the control's next raised error or zuv_destroy. */
ZUV_C_API const char* zuv_error_reason(const zuv_control* control);

/* The application title; valid while the control lives. */
ZUV_C_API const char* zuv_control_name(zuv_control* control);
/* Shows the About box; answers 0 when it was closed, -1 on a raised error. */
ZUV_C_API int32_t zuv_about(zuv_control* control);

#ifdef __cplusplus
}
#endif

#endif /* ZUV_ZUV_H */
