#include "engine/inflate.h"

#include <zlib.h>

#include <array>
#include <cstring>

#include "engine/deflate_decoder.h"

namespace zuv::engine {
namespace {

// A zlib inflate state, reset for each stream it serves.
class ZlibInflater {
 public:
  ZlibInflater() = default;
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;
  ~ZlibInflater() {
    if (ready_) inflateEnd(&stream_);
  }

  // A fresh stream at stream, or the status of the failed inflateInit (tried again next time).
  int Prepare(z_stream*& stream) {
    const int status = ready_ ? inflateReset(&stream_) : inflateInit(&stream_);
    ready_ = status == Z_OK;
    if (!ready_) stream_ = z_stream{};
    stream = &stream_;
    return status;
  }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

#if !defined(_WIN32)
// The calling thread's inflate state, made on first use and kept: making and freeing it on
// every call, as a one-shot uncompress does, costs a good part of a short stream's inflate.
// Freed when the thread ends. (The library is never unloaded here: it is linked nodelete.)
ZlibInflater& ThreadInflater() {
  thread_local ZlibInflater inflater;
  return inflater;
}
#endif

// The stream inflated by zlib into exactly capacity bytes at destination.
int InflateInPlace(std::uint8_t* destination, std::uint32_t& capacity, const std::uint8_t* source,
                   std::uint32_t sourceLength) {
#if defined(_WIN32)
  // A state per stream: a thread's own would keep the DLL loaded until that thread ends
  // (its destructor at thread exit holds the DLL), and hosts unload the engine.
  ZlibInflater inflater;
#else
  ZlibInflater& inflater = ThreadInflater();
#endif
  z_stream* stream = nullptr;
  const int init = inflater.Prepare(stream);
  if (init != Z_OK) return init;
  stream->next_in = const_cast<Bytef*>(source);
  stream->avail_in = sourceLength;
  stream->next_out = destination;
  stream->avail_out = capacity;
  const int status = inflate(stream, Z_FINISH);
  if (status == Z_STREAM_END) {
    capacity = static_cast<std::uint32_t>(stream->total_out);
    return Z_OK;
  }
  return status == Z_OK ? Z_BUF_ERROR : status;
}

// zlib decodes with its fast loop only while at least 258 bytes of room are left (a
// match's longest), so in a buffer of its exact size a stream's last 258 bytes, and the
// whole of a short one, are decoded one code at a time, at about half the speed.
constexpr std::uint32_t kLongestMatch = 258;
// Up to this capacity a stream is first inflated into room on the stack with those 258
// bytes more (measured on text: at 100 bytes and 1 KB it saves more than the copy costs).
constexpr std::uint32_t kShortOutput = 4096;

// A 32-bit build's decoder (its quick loop with a 32-bit bit buffer) is about even with
// zlib's inflate from 8 to 64 KiB (measured in the 32-bit Windows build under Wine against
// the same zlib, both with their checksum: text 0.95-1.0 x, programs 1.0-1.035 x; through
// the control's ByteUncompress 1.0-1.03 x on text, 1.05-1.10 x on programs) and well
// ahead from 64 KiB on (text 0.95 and 0.65 at 1 MB, programs 0.55-0.6), below 8 KiB
// behind (1.13 x at 1 KB). Below 64 KiB a 32-bit build keeps zlib's inflate.
constexpr std::uint32_t kDecoderFrom = sizeof(void*) < 8 ? 64 * 1024 : 0;

// Whether the deflate data after the stream's 2-byte header start with a stored block
// (data deflate could not make smaller): its first bits after the final-block flag are the
// block type, 0 for stored.
bool StartsWithStoredBlock(const std::uint8_t* source, std::uint32_t sourceLength) {
  constexpr std::uint8_t kBlockTypeBits = 0x06;
  return source && sourceLength > 2 && (source[2] & kBlockTypeBits) == 0;
}

}  // namespace

int InflateWithZlib(std::uint8_t* destination, std::uint32_t& capacity, const std::uint8_t* source,
                    std::uint32_t sourceLength) {
  if (!source || !destination) return Z_STREAM_ERROR;
  if (capacity <= kShortOutput) {
    // zlib decodes a stream the same way in any room that holds it whole: one that ends,
    // checksum and all, within capacity bytes there has the status, size and bytes it has
    // in the buffer itself. Any other outcome is left to the buffer itself, where zlib
    // gives its own status and the bytes a failing stream leaves.
    std::array<std::uint8_t, kShortOutput + kLongestMatch> room;  // only what zlib writes is read
    std::uint32_t size = static_cast<std::uint32_t>(room.size());
    if (InflateInPlace(room.data(), size, source, sourceLength) == Z_OK && size <= capacity) {
      std::memcpy(destination, room.data(), size);
      capacity = size;
      return Z_OK;
    }
  }
  return InflateInPlace(destination, capacity, source, sourceLength);
}

int Inflate(std::uint8_t* destination, std::uint32_t& capacity, const std::uint8_t* source,
            std::uint32_t sourceLength) {
  if (capacity < kDecoderFrom) return InflateWithZlib(destination, capacity, source, sourceLength);
  std::uint32_t size = 0;
  // A stored block is copied, not decoded: in room of its own it would be copied twice.
  if (capacity <= kShortOutput && !StartsWithStoredBlock(source, sourceLength)) {
    // A short stream is decoded in room of its own with room to spare, where the decoder's
    // quick loop runs to its end, and copied when it ends whole within capacity.
    std::array<std::uint8_t, kShortOutput + kScratchSlack> room;  // only what the decoder writes is read
    if (destination && DecodeZlibStreamInScratch(source, sourceLength, room.data(), capacity + kScratchSlack, size) &&
        size <= capacity) {
      std::memcpy(destination, room.data(), size);
      capacity = size;
      return Z_OK;
    }
    return InflateWithZlib(destination, capacity, source, sourceLength);
  }
  if (DecodeZlibStream(source, sourceLength, destination, capacity, size)) {
    capacity = size;
    return Z_OK;
  }
  return InflateWithZlib(destination, capacity, source, sourceLength);
}

}  // namespace zuv::engine
