// Test data that every run makes the same: random bytes from a seed, and lines of text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zuv::testing {

// n bytes from a generator seeded with seed: deflate cannot shrink them.
inline std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::uint8_t> bytes(n);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(byte(generator));
  return bytes;
}

// n bytes of numbered lines, text-like: they compress well, with matches of many lengths
// and distances, but not to nothing.
inline std::vector<std::uint8_t> SampleText(std::size_t n) {
  std::vector<std::uint8_t> bytes;
  for (int line = 0; bytes.size() < n; ++line) {
    const std::string text =
        "line " + std::to_string(line % 97) + " of the sample text, " + std::to_string(line * 7919) + "\n";
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  bytes.resize(n);
  return bytes;
}

}  // namespace zuv::testing
