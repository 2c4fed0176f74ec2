// ZUVStringCompress: compresses text strings and byte arrays into a self-describing
// container ("ZUV", the length, a checksum, a zlib stream) and restores them.
//
// Result codes. Every operation answers one (zuv/result_codes.h, ResultCode below): 0
// success; 1 empty string; 2 not a well-formed container; 3 damaged compressed data; 4
// checksum mismatch; 5 empty byte array; 255 unexpected. A failing operation first calls
// the ErrorCode handler with the code and its message (ResultMessage), then answers it.
//
// Raised errors. Failures that are not result codes are thrown as zuv::ControlError
// (zuv/error_numbers.h), before the handler would run and with every output left as it
// was: 5001 when the engine cannot be prepared (Reason() names the path and the check that
// failed); 5002 ("The system's ANSI code page is not a single-byte code page; ...") from
// every operation, before anything else, on a Windows system whose ANSI code page has
// characters of more than one byte; 6 for input longer than a container can declare
// (2,147,483,647 bytes); 7 when memory runs out.
//
// Threads: one control is used by one thread at a time; controls on different threads may
// work at the same time (the engine's length registers are per thread). The ErrorCode
// handler runs on the thread of the operation, before it returns. SetMessageBoxHandler
// may be called from any thread; the boxes are shown on the thread that met the failure.
//
// Text and how it is stored: zuv/text.h. Gzip file jobs: zuv/file_job.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv/api.h"
#include "zuv/control_error.h"
#include "zuv/result_codes.h"
#include "zuv/text.h"

namespace zuv {

namespace control {
struct ControlFactory;
}

using ByteArray = std::optional<std::vector<std::uint8_t>>;  // no value: an unallocated array

// The operations' result codes by name; the operations answer them as std::int32_t.
enum class ResultCode : std::int32_t {
  NoError = ZUV_RESULT_NO_ERROR,
  EmptyString = ZUV_RESULT_EMPTY_STRING,
  InvalidCompressedString = ZUV_RESULT_INVALID_COMPRESSED_STRING,
  DamagedCompressedString = ZUV_RESULT_DAMAGED_COMPRESSED_STRING,
  CrcDataError = ZUV_RESULT_CRC_DATA_ERROR,
  EmptyByteArray = ZUV_RESULT_EMPTY_BYTE_ARRAY,
  Unexpected = ZUV_RESULT_UNEXPECTED,
};

class ZUV_API ZUVStringCompress {
 public:
  // The handler receives local copies: what it writes into them is ignored.
  using ErrorCodeHandler = std::function<void(std::int32_t& ErrorNumber, std::string& ErrorDescription)>;

  ZUVStringCompress();
  ~ZUVStringCompress();
  ZUVStringCompress(const ZUVStringCompress&) = delete;
  ZUVStringCompress& operator=(const ZUVStringCompress&) = delete;

  // Compresses InputByte into a container. 0: OutPutByte holds the container. 5: InputByte
  // has no value or no bytes; 255: the engine failed. On every failure OutPutByte keeps
  // what it held.
  std::int32_t ByteCompress(const ByteArray& InputByte, ByteArray& OutPutByte);
  // Compresses the UTF-8 text InputString, stored as code-page bytes (zuv/text.h), into a
  // container in text form. 0: OutPutString holds it. 1: InputString is empty; 255: the
  // engine failed. On every failure OutPutString keeps what it held.
  std::int32_t StringCompress(std::string_view InputString, Text& OutPutString);
  // Restores the bytes of the container InputByte. 0: OutPutByte holds them (no value
  // becomes a value). 5: InputByte has no value or no bytes; 2: not a well-formed
  // container; 3: the stream does not inflate to the declared length; 4: the checksum does
  // not match. On every failure OutPutByte keeps what it held.
  std::int32_t ByteUncompress(const ByteArray& InputByte, ByteArray& OutPutByte);
  // Restores the text of the container in text form InputString. 0: OutPutString holds
  // the text (UTF-8). 1: InputString is empty; 2: not a well-formed container (both leave
  // OutPutString as it was); 3: damaged data; 4: the checksum does not match (both leave
  // OutPutString empty).
  std::int32_t StringUncompress(std::string_view InputString, Text& OutPutString);
#if defined(_WIN32)
  // The string operations on UTF-16 text (as a BSTR holds it), converted through the ANSI
  // code page directly; the same codes and outputs.
  std::int32_t StringCompress(std::wstring_view InputString, std::wstring& OutPutString);
  std::int32_t StringUncompress(std::wstring_view InputString, std::wstring& OutPutString);
#endif

  // The byte operations on bytes the caller keeps: the input is read where it is, never
  // copied. An empty span answers 5, like an empty array; otherwise the same codes and
  // outputs.
  std::int32_t ByteCompress(std::span<const std::uint8_t> InputByte, ByteArray& OutPutByte);
  std::int32_t ByteUncompress(std::span<const std::uint8_t> InputByte, ByteArray& OutPutByte);
  std::int32_t ByteCompress(const std::vector<std::uint8_t>& InputByte, ByteArray& OutPutByte) {
    return ByteCompress(std::span<const std::uint8_t>(InputByte), OutPutByte);
  }
  std::int32_t ByteUncompress(const std::vector<std::uint8_t>& InputByte, ByteArray& OutPutByte) {
    return ByteUncompress(std::span<const std::uint8_t>(InputByte), OutPutByte);
  }

  // The application title, e.g. "ZUVStringCompress 1.3".
  std::string ControlName() const;
  // Shows the About box modally and returns when it is closed; on Linux without a display
  // it writes the box's text to standard error instead. Needs no engine.
  void About();

  // The handler that every failing operation calls with its code and message (an empty
  // function: none). Set it between operations, not during one.
  void OnErrorCode(ErrorCodeHandler handler);

 private:
  class Impl;
  // The project's own hosts and tests build controls over other services.
  friend struct control::ControlFactory;
  explicit ZUVStringCompress(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
};

// The message for a result code ("No error", "Empty string", ...; 255 and any other
// number: "Unexpected error"). Any thread.
ZUV_API std::string ResultMessage(std::int32_t code);
inline std::string ResultMessage(ResultCode code) { return ResultMessage(static_cast<std::int32_t>(code)); }

// Replaces how message boxes are shown (a window when a display is there, else a line on
// standard error). An empty function restores that default.
using MessageBoxHandler = std::function<void(const std::string& caption, const std::string& text)>;
ZUV_API void SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace zuv
