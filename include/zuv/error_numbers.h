/* The numbers of the errors the control raises (zuv::ControlError in C++, -1 with
 * zuv_error_number in C, 0x800A0000 + number through COM), beside its result codes. */
#ifndef ZUV_ERROR_NUMBERS_H
#define ZUV_ERROR_NUMBERS_H

#define ZUV_ERROR_OVERFLOW 6 /* an input longer than a container can declare */
#define ZUV_ERROR_OUT_OF_MEMORY 7
#define ZUV_ERROR_SUBSCRIPT_OUT_OF_RANGE 9  /* an empty buffer given to the engine bridge */
#define ZUV_ERROR_INTERNAL 51               /* any other failure */
#define ZUV_ERROR_ENGINE_UNAVAILABLE 5001   /* the compression engine could not be prepared */
#define ZUV_ERROR_MULTI_BYTE_CODE_PAGE 5002 /* the system's ANSI code page is not single-byte */
#define ZUV_ERROR_INVALID_ARGUMENT 5003     /* a NULL pointer where one is needed */
#define ZUV_ERROR_JOB_NOT_STARTED 5004      /* the engine did not start a file job */

#endif /* ZUV_ERROR_NUMBERS_H */
