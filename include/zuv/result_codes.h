/* The result codes of the control's four operations (ByteCompress, StringCompress,
 * ByteUncompress, StringUncompress): the one table of their numbers, for C, C++ and the
 * COM server. A failing operation hands its code and its message (the text quoted below)
 * to the error handler (ErrorCode in C++ and through COM, zuv_error_handler in C) before
 * it answers the code. */
#ifndef ZUV_RESULT_CODES_H
#define ZUV_RESULT_CODES_H

#define ZUV_RESULT_NO_ERROR 0     /* "No error": the output holds the result */
#define ZUV_RESULT_EMPTY_STRING 1 /* "Empty string": a string operation's input */
#define ZUV_RESULT_INVALID_COMPRESSED_STRING          \
  2 /* "Invalid compressed string": not a well-formed \
       container (magic, length field, commas) */
#define ZUV_RESULT_DAMAGED_COMPRESSED_STRING        \
  3 /* "Damaged compressed string": the zlib stream \
       does not inflate to the declared length */
#define ZUV_RESULT_CRC_DATA_ERROR                 \
  4 /* "CRC data error": the restored data do not \
       match the container's checksum */
#define ZUV_RESULT_EMPTY_BYTE_ARRAY                    \
  5 /* "Input byte array is empty": a byte operation's \
       input is unallocated or has no bytes */
#define ZUV_RESULT_UNEXPECTED                          \
  255 /* "Unexpected error": the compressed stream did \
         not fit the engine's buffer (no operation     \
         reports it otherwise) */

#endif /* ZUV_RESULT_CODES_H */
