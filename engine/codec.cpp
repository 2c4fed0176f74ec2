#include "engine/codec.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "engine/inflate.h"

namespace zuv::engine {
namespace {

// The calling thread's two registers, side by side: a command that uses both finds them
// with one lookup (in a library loaded at run time, each lookup of a thread's variable is
// a call).
struct Registers {
  std::uint32_t sourceLength = 0;
  std::uint32_t destLength = 0;
};
thread_local Registers t_registers;

// The status zlib's one-shot compress gives: the whole stream in one call, Z_BUF_ERROR
// when it does not fit. capacity is updated only on success.
int DeflateOneShot(std::uint8_t* destination, std::uint32_t& capacity, const std::uint8_t* source,
                   std::uint32_t sourceLength) {
  if (!destination || (!source && sourceLength != 0)) return Z_STREAM_ERROR;
  z_stream stream{};
  const int init = deflateInit(&stream, Z_DEFAULT_COMPRESSION);
  if (init != Z_OK) return init;
  stream.next_in = const_cast<Bytef*>(source);
  stream.avail_in = sourceLength;
  stream.next_out = destination;
  stream.avail_out = capacity;
  const int status = deflate(&stream, Z_FINISH);
  const uLong produced = stream.total_out;
  deflateEnd(&stream);
  if (status == Z_STREAM_END) {
    capacity = static_cast<std::uint32_t>(produced);
    return Z_OK;
  }
  // With Z_FINISH, Z_OK only means that the output filled before the stream ended, so it is
  // reported as Z_BUF_ERROR.
  return status == Z_OK ? Z_BUF_ERROR : status;
}

std::int32_t CompressWithCapacity(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t capacity) {
  Registers& registers = t_registers;
  registers.destLength = capacity;
  return DeflateOneShot(destination, registers.destLength, source, registers.sourceLength);
}

}  // namespace

void SetSourceLength(std::uint32_t length) { t_registers.sourceLength = length; }
void SetDestLength(std::uint32_t length) { t_registers.destLength = length; }
std::uint32_t SourceLength() { return t_registers.sourceLength; }
std::uint32_t DestLength() { return t_registers.destLength; }

std::int32_t StringCompress(const std::uint8_t* source, std::uint8_t* destination) {
  // SourceLength + 20, held at the largest 32-bit value instead of wrapping round.
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint32_t>::max();
  const auto capacity =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{SourceLength()} + 20, kLargest));
  return CompressWithCapacity(source, destination, capacity);
}

std::int32_t StringCompressIntoBuffer(const std::uint8_t* source, std::uint8_t* destination) {
  return CompressWithCapacity(source, destination, DestLength());
}

std::int32_t StringUncompress(const std::uint8_t* source, std::uint8_t* destination) {
  Registers& registers = t_registers;
  return Inflate(destination, registers.destLength, source, registers.sourceLength);
}

}  // namespace zuv::engine
