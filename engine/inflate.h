// Inflating a whole zlib stream from one caller buffer into another, as "stringuncompress"
// does. Internal to the engine: tests and fuzzers reach it through zuvengine_core; nothing
// here is exported by the engine library.
#pragma once

#include <cstdint>

namespace zuv::engine {

// zlib's inflate in one call, with the statuses of zlib 1.1's one-shot uncompress whatever
// the zlib release: Z_OK when the whole stream fits in capacity bytes at destination,
// Z_BUF_ERROR when it is cut short or does not fit, Z_DATA_ERROR when it is damaged (its
// Adler-32 included), Z_NEED_DICT for a preset dictionary, Z_STREAM_ERROR for a null
// address. On success capacity becomes the number of bytes produced; on failure it is
// unchanged and destination holds what zlib wrote before it stopped. Bytes after the end
// of the stream are ignored. Nothing is written beyond capacity bytes. Outside Windows each
// thread keeps one inflate state (about 7 KB, and zlib's 32 KiB window once a stream has
// needed it), reset for every stream and freed when the thread ends. Up to 4 KiB of
// capacity a stream is first inflated into room of its own on the stack (258 bytes more, so
// that zlib's fast loop runs to its end) and copied when it ends whole within capacity;
// any other is then inflated again at destination, for zlib's own outcome there.
int InflateWithZlib(std::uint8_t* destination, std::uint32_t& capacity, const std::uint8_t* source,
                    std::uint32_t sourceLength);

// What "stringuncompress" runs: the same statuses, capacity rule and destination bytes as
// InflateWithZlib for every input, faster. DecodeZlibStream decodes the stream; only one it
// does not finish (damaged, cut short, too long for its room, a preset dictionary, an
// unusual code table, a null address) goes on to InflateWithZlib for zlib's own outcome,
// which then writes the bytes the decoder wrote again, and the rest. Up to 4 KiB of
// capacity the decoder works in room of its own on the stack (DecodeZlibStreamInScratch)
// and the data are copied when the stream ends whole within capacity.
int Inflate(std::uint8_t* destination, std::uint32_t& capacity, const std::uint8_t* source, std::uint32_t sourceLength);

}  // namespace zuv::engine
