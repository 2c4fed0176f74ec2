// Deflate streams written bit by bit, for tests that need streams zlib's deflate never
// makes: chosen code tables, codes zlib refuses, distances at the window's edge.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace zuv::engine {

// Deflate's bits: values least significant bit first, Huffman codes most significant first.
class BitWriter {
 public:
  void Bits(unsigned value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) Bit((value >> i) & 1);
  }
  void Code(unsigned code, unsigned length) {
    for (unsigned i = length; i > 0; --i) Bit((code >> (i - 1)) & 1);
  }
  void StoredBlock(const std::vector<std::uint8_t>& data) {  // not the last block
    Bits(0, 3);
    while (bitCount_ != 0) Bit(0);
    const auto length = static_cast<unsigned>(data.size());
    Bits(length, 16);
    Bits(~length & 0xFFFF, 16);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
  }
  // A zlib stream of the bits, with the Adler-32 of data.
  std::vector<std::uint8_t> ZlibStream(const std::vector<std::uint8_t>& data) {
    while (bitCount_ != 0) Bit(0);
    std::vector<std::uint8_t> stream;
    stream.reserve(bytes_.size() + 6);
    stream.push_back(0x78);
    stream.push_back(0x9C);
    for (const std::uint8_t byte : bytes_) stream.push_back(byte);
    const uLong adler = adler32(adler32(0, nullptr, 0), data.data(), static_cast<uInt>(data.size()));
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<std::uint8_t>(adler >> shift));
    return stream;
  }

 private:
  void Bit(unsigned bit) {
    if (bitCount_ == 0) bytes_.push_back(0);
    bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (bit << bitCount_));
    bitCount_ = (bitCount_ + 1) % 8;
  }
  std::vector<std::uint8_t> bytes_;
  unsigned bitCount_ = 0;
};

// The canonical code of each symbol for these code lengths.
inline std::vector<unsigned> CanonicalCodes(const std::vector<unsigned>& lengths) {
  std::vector<unsigned> count(16), next(16), codes(lengths.size());
  for (const unsigned length : lengths) ++count[length];
  count[0] = 0;
  for (unsigned length = 1, code = 0; length < 16; ++length) next[length] = code = (code + count[length - 1]) << 1;
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    if (lengths[symbol] != 0) codes[symbol] = next[lengths[symbol]]++;
  }
  return codes;
}

// The header of a last dynamic block with these code lengths, sent through a precode in
// which each of the lengths 0 to 15 has a 4-bit code.
inline void DynamicHeader(BitWriter& out, const std::vector<unsigned>& literalLengths,
                          const std::vector<unsigned>& distanceLengths) {
  out.Bits(1, 1);
  out.Bits(2, 2);
  out.Bits(static_cast<unsigned>(literalLengths.size() - 257), 5);
  out.Bits(static_cast<unsigned>(distanceLengths.size() - 1), 5);
  out.Bits(19 - 4, 4);
  for (const unsigned symbol : {16u, 17u, 18u, 0u, 8u, 7u, 9u, 6u, 10u, 5u, 11u, 4u, 12u, 3u, 13u, 2u, 14u, 1u, 15u}) {
    out.Bits(symbol < 16 ? 4 : 0, 3);
  }
  for (const auto* lengths : {&literalLengths, &distanceLengths}) {
    for (const unsigned length : *lengths) out.Code(length, 4);
  }
}

inline void FixedLiteral(BitWriter& out, unsigned symbol) {
  if (symbol < 144)
    out.Code(0x30 + symbol, 8);
  else if (symbol < 256)
    out.Code(0x190 + symbol - 144, 9);
  else if (symbol < 280)
    out.Code(symbol - 256, 7);
  else
    out.Code(0xC0 + symbol - 280, 8);
}

}  // namespace zuv::engine
