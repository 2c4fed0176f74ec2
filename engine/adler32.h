// Adler-32, as a zlib stream carries it after its data: the inflater checks it as it goes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zuv::engine {

// The Adler-32 of adler's data followed by length bytes at data (adler is 1 for no data).
// The first call picks the fastest form the processor runs; all forms give the same value.
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t length);

// The form in plain C++ that every build has, for the tests to hold the others against.
std::uint32_t Adler32Portable(std::uint32_t adler, const std::uint8_t* data, std::size_t length);

}  // namespace zuv::engine
