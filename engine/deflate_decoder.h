// A zlib stream decoder that applies zlib's inflate rules while it writes the data, so that
// a stream zlib's inflate decodes whole is decoded once, and fast.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zuv::engine {

// Decodes the zlib stream in the length bytes at source into destination and answers true,
// with the number of bytes in size, only when zlib's one-shot inflate (32 KiB window, no
// dictionary) decodes the whole stream, its Adler-32 included, into at most capacity bytes:
// the data are then those zlib makes. Bytes after the Adler-32 are ignored, as zlib ignores
// them. Any other stream (damaged, cut short, a preset dictionary, more data than capacity,
// a code table too deep for the decoder's tables, a null address) answers false, and the
// destination then holds bytes of the stream's data that zlib writes too in the same room:
// nothing is written beyond capacity bytes nor past the point where zlib would stop, so
// zlib's inflate run afterwards leaves exactly what it leaves alone. size is left alone
// when false. Reads no byte outside [source, source + length); needs no allocation (its
// tables and the 8 KiB of destination it saves at a time, about 21 KB, are on the stack).
bool DecodeZlibStream(const std::uint8_t* source, std::size_t length, std::uint8_t* destination, std::uint32_t capacity,
                      std::uint32_t& size);

// The same decoding into roomSize bytes at room whose bytes need not be kept (the caller's
// scratch): the decoder then writes where it likes within the room, and answers true only
// with the same data, size and checks as DecodeZlibStream would for capacity roomSize. With
// kScratchSlack bytes of room past the data its quick loop runs to the end of a short
// stream, where in the caller's own buffer it would check each code's room.
bool DecodeZlibStreamInScratch(const std::uint8_t* source, std::size_t length, std::uint8_t* room,
                               std::uint32_t roomSize, std::uint32_t& size);
inline constexpr std::uint32_t kScratchSlack = 258 + 48;

}  // namespace zuv::engine
