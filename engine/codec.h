// The in-memory codec: one-shot zlib compression and decompression of caller buffers.
//
// Byte counts travel through two registers, SourceLength and DestLength. They are kept
// per calling thread, so a sequence of length and codec commands on one thread cannot be
// disturbed by another thread's sequence.
#pragma once

#include <cstdint>

namespace zuv::engine {

void SetSourceLength(std::uint32_t length);  // "stringcompresslen", "sourcelen"
void SetDestLength(std::uint32_t length);    // "destlen"
std::uint32_t SourceLength();
std::uint32_t DestLength();  // "stringcompresslen2"

// "stringcompress": compresses SourceLength bytes at source into destination with a
// capacity of SourceLength + 20. Answers zlib's status; on success DestLength holds the
// stream's length, on failure the capacity.
std::int32_t StringCompress(const std::uint8_t* source, std::uint8_t* destination);

// "stringcompressbuf": as StringCompress, but the capacity is DestLength as set before.
std::int32_t StringCompressIntoBuffer(const std::uint8_t* source, std::uint8_t* destination);

// "stringuncompress": inflates the zlib stream in SourceLength bytes at source into at
// most DestLength bytes at destination. Answers zlib's status; on success DestLength holds
// the number of bytes produced, on failure it keeps the capacity. The engine's own decoder
// does the work whenever it gives the same result as zlib (see inflate.h).
std::int32_t StringUncompress(const std::uint8_t* source, std::uint8_t* destination);

}  // namespace zuv::engine
