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

// The same statuses, capacity rule and destination bytes as InflateWithZlib for every
// input, faster where libdeflate is built in (not on Windows): a stream that
// ScanZlibStream finds zlib decodes to its end, into at most capacity bytes, is inflated
// by libdeflate into exactly that many bytes; any other stream, and any stream libdeflate
// does not finish (a wrong Adler-32), goes to InflateWithZlib, which then writes the same
// bytes libdeflate wrote, and the rest. Each thread keeps one libdeflate decompressor,
// freed when the thread ends.
int InflateTryingLibdeflate(std::uint8_t* destination, std::uint32_t& capacity, const std::uint8_t* source,
                            std::uint32_t sourceLength);

// What "stringuncompress" runs: InflateTryingLibdeflate for a stream of at least 8 KiB or
// one that starts with a stored block, where it is faster than zlib; InflateWithZlib for
// the others, where the walk would cost about what zlib's inflate does.
int Inflate(std::uint8_t* destination, std::uint32_t& capacity, const std::uint8_t* source, std::uint32_t sourceLength);

}  // namespace zuv::engine
