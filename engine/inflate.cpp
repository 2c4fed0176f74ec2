#include "inflate.h"

#include <zlib.h>

namespace zuv::engine {

int InflateWithZlib(std::uint8_t* destination, std::uint32_t& capacity, const std::uint8_t* source,
                    std::uint32_t sourceLength) {
  if (!source || !destination) return Z_STREAM_ERROR;
  z_stream stream{};
  stream.next_in = const_cast<Bytef*>(source);
  stream.avail_in = sourceLength;
  const int init = inflateInit(&stream);
  if (init != Z_OK) return init;
  stream.next_out = destination;
  stream.avail_out = capacity;
  const int status = inflate(&stream, Z_FINISH);
  const uLong produced = stream.total_out;
  inflateEnd(&stream);
  if (status == Z_STREAM_END) {
    capacity = static_cast<std::uint32_t>(produced);
    return Z_OK;
  }
  return status == Z_OK ? Z_BUF_ERROR : status;
}

}  // namespace zuv::engine
