// A walk over a zlib stream that finds, without producing its data, whether zlib's inflate
// decodes it to its end and how many bytes that makes.
//
// Faster inflaters accept some streams that zlib refuses (the unused codes of the fixed
// code, more length or distance codes than the format allows, the unused code of a
// one-code table). The walk follows zlib's rules exactly, so a faster inflater is used
// only for streams on which it and zlib must agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zuv::engine {

// The number of bytes zlib's one-shot inflate (32 KiB window, no dictionary) produces from
// the zlib stream in the length bytes at source, when zlib decodes the whole stream without
// any error other than perhaps a wrong Adler-32 (which the walk leaves unchecked) and the
// stream makes at most limit bytes. Empty when zlib would stop otherwise: damaged data, a
// stream cut short, a preset dictionary, more than limit bytes, or a null source. Bytes
// after the stream's Adler-32 are ignored, as zlib ignores them. Reads no byte outside
// [source, source + length); needs no allocation.
// As a flag, with the size in size (left alone when false): an optional returned from an
// out-of-line call is put together through memory, which costs a short stream's scan more
// than the scan of its stored block.
bool ScanZlibStream(const std::uint8_t* source, std::size_t length, std::uint32_t limit, std::uint32_t& size);
inline std::optional<std::uint32_t> ScanZlibStream(const std::uint8_t* source, std::size_t length,
                                                   std::uint32_t limit) {
  std::uint32_t size = 0;
  if (!ScanZlibStream(source, length, limit, size)) return std::nullopt;
  return size;
}

}  // namespace zuv::engine
