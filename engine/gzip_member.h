// The members of a gzip file read the way zlib's gzip reader reads them, as their bytes
// arrive: the header and the trailer by the job itself, the deflate data by a decoder
// behind a small interface (MemberDecoder), and the CRC-32 of the restored data by the
// fastest code the build has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zuv::engine {

// gzip's CRC-32 of size bytes, going on from crc (0 to begin): libdeflate's where the build
// has it, zlib's otherwise (the Windows build).
std::uint32_t GzipCrc32(std::uint32_t crc, const unsigned char* data, std::size_t size);

// What a decoder or a member reader did with the input and the output room it was given.
struct DecodeStep {
  enum class Status {
    Going,     // it wants more input or more room; a step that took and gave nothing can do no more
    End,       // the data it reads has ended, its output all written
    Damaged,   // invalid data, or a check that failed
    NoMemory,  // the decoder ran out of memory
  };
  Status status;
  std::size_t consumed;  // input bytes taken
  std::size_t produced;  // output bytes written
};

// The decoder of one member's raw deflate data (no header, no trailer), fed in pieces.
// What a job needs of one:
// - Decode takes input and output room of any sizes, input empty too (output it still
//   holds is written then), takes and writes what it can and answers how much of each. It
//   keeps what it has taken: a byte is never offered twice.
// - It accepts and rejects the data exactly as zlib's inflate does with a 32 KiB window,
//   and before it answers Damaged it has written every byte zlib writes before it stops.
// - End comes once the final block has ended and all its output is written; consumed then
//   stops just after the byte that holds the block's last bit, where the trailer begins.
// - Reset forgets the data before, for the next member's.
class MemberDecoder {
 public:
  virtual ~MemberDecoder() = default;
  virtual DecodeStep Decode(const unsigned char* input, std::size_t inputSize, unsigned char* output,
                            std::size_t outputSize) = 0;
  virtual void Reset() = 0;
};

// zlib's inflate over raw deflate data; nullptr when zlib cannot set it up (out of memory).
std::unique_ptr<MemberDecoder> MakeZlibMemberDecoder();

// One gzip member at a time, with the checks of zlib's gzip reader: the magic, the deflate
// method and no reserved flag in the header, its optional extra field, name and comment
// skipped, its CRC's low 16 bits checked when it has one; the deflate data through the
// decoder; then the trailer, whose CRC-32 and length must be those of the restored data.
// Step answers End after the trailer; Reset starts the next member.
class GzipMemberReader {
 public:
  explicit GzipMemberReader(std::unique_ptr<MemberDecoder> decoder) : decoder_(std::move(decoder)) {}

  DecodeStep Step(const unsigned char* input, std::size_t inputSize, unsigned char* output, std::size_t outputSize);
  void Reset();

 private:
  enum class Part { Fixed, ExtraLength, Extra, Name, Comment, HeaderCrc, Data, Trailer, Done };
  static constexpr std::size_t kFixedSize = 10;
  static constexpr std::size_t kTrailerSize = 8;

  // Each reads from the input its part needs and answers the bytes taken; the part moves on
  // once it is complete, or to Done with damaged set.
  std::size_t ReadHeader(const unsigned char* input, std::size_t size, bool& damaged);
  std::size_t ReadTrailer(const unsigned char* input, std::size_t size, bool& damaged);
  // Gathers the bytes of a field of count bytes into field_; true once it is whole.
  bool Gather(const unsigned char* input, std::size_t size, std::size_t count, std::size_t& taken);
  // The part after the header's fixed bytes or one of its optional fields.
  Part NextHeaderPart(Part after) const;

  std::unique_ptr<MemberDecoder> decoder_;
  Part part_ = Part::Fixed;
  unsigned char field_[kFixedSize] = {};
  std::size_t gathered_ = 0;
  unsigned flags_ = 0;
  std::size_t extraLeft_ = 0;
  std::uint32_t headerCrc_ = 0;
  std::uint32_t dataCrc_ = 0;
  std::uint32_t dataLength_ = 0;  // modulo 2^32, as the trailer holds it
};

}  // namespace zuv::engine
