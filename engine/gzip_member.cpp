/*
 * Decodes one gzip member from input that may be cut at any byte, keeping its place between calls
 * in part_, field_ and gathered_. Step drives the parts in order: ReadHeader until the deflate
 * data begin, the decoder for the data, ReadTrailer for the closing checks. The CRC and length
 * built up over the restored data are what the trailer is compared with. A reader must be Reset
 * before the next member, as the sums and the decoder carry state.
 */
#include "engine/gzip_member.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/zlib_stream.h"

#if ZUV_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace zuv::engine {
namespace {

constexpr unsigned char kMagic[] = {0x1F, 0x8B};
// The header's flags (its fourth byte); FTEXT, bit 0, changes nothing in the reading.
constexpr unsigned kHeaderCrcFlag = 0x02, kExtraFlag = 0x04, kNameFlag = 0x08, kCommentFlag = 0x10;
constexpr unsigned kReservedFlags = 0xE0;

// The last byte ends up highest: 34 12 (hex) gives 0x1234. The count may be at most 4, the width
// of the result.
std::uint32_t LittleEndian(const unsigned char* bytes, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

// zlib's inflate keeps its counts in 32 bits: pieces are handed over at most this large.
uInt ZlibCount(std::size_t size) {
  return static_cast<uInt>(std::min<std::size_t>(size, std::numeric_limits<uInt>::max()));
}

class ZlibMemberDecoder final : public MemberDecoder {
 public:
  bool Ready() const { return static_cast<bool>(inflater_); }

  DecodeStep Decode(const unsigned char* input, std::size_t inputSize, unsigned char* output,
                    std::size_t outputSize) override {
    z_stream& stream = inflater_.stream();
    stream.next_in = const_cast<Bytef*>(input);  // zlib's interface; it only reads the input
    stream.avail_in = ZlibCount(inputSize);
    stream.next_out = output;
    stream.avail_out = ZlibCount(outputSize);
    const uInt offeredIn = stream.avail_in, offeredOut = stream.avail_out;
    const int status = inflate(&stream, Z_NO_FLUSH);
    // Taken and written bytes are counted from what was offered, not from inputSize and
    // outputSize, which ZlibCount may have cut down; the caller sees the rest as untouched and
    // offers it again.
    DecodeStep step{DecodeStep::Status::Going, offeredIn - stream.avail_in, offeredOut - stream.avail_out};
    if (status == Z_STREAM_END) step.status = DecodeStep::Status::End;
    if (status == Z_MEM_ERROR) step.status = DecodeStep::Status::NoMemory;
    // Z_BUF_ERROR only says that no progress was possible, so it stays Going, with both counts 0.
    if (status != Z_OK && status != Z_BUF_ERROR && status != Z_STREAM_END && status != Z_MEM_ERROR) {
      step.status = DecodeStep::Status::Damaged;
    }
    return step;
  }

  void Reset() override { inflateReset(&inflater_.stream()); }

 private:
  Inflater inflater_{kRawWindowBits};
};

}  // namespace

std::uint32_t GzipCrc32(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  // Both libraries answer their starting value for a null pointer, which would lose the running
  // crc, so an empty piece never reaches them.
  if (size == 0) return crc;
#if ZUV_HAVE_LIBDEFLATE
  return libdeflate_crc32(crc, data, size);
#else
  return static_cast<std::uint32_t>(crc32_z(crc, data, size));
#endif
}

std::unique_ptr<MemberDecoder> MakeZlibMemberDecoder() {
  auto decoder = std::make_unique<ZlibMemberDecoder>();
  if (!decoder->Ready()) return nullptr;
  return decoder;
}

DecodeStep GzipMemberReader::Step(const unsigned char* input, std::size_t inputSize, unsigned char* output,
                                  std::size_t outputSize) {
  DecodeStep step{DecodeStep::Status::Going, 0, 0};
  while (step.status == DecodeStep::Status::Going && part_ != Part::Done) {
    const unsigned char* in = input + step.consumed;
    const std::size_t left = inputSize - step.consumed;
    // The data part runs even with no input left, since the decoder may still hold output; the
    // other parts need at least one byte.
    if (part_ == Part::Data) {
      unsigned char* room = output + step.produced;
      const DecodeStep data = decoder_->Decode(in, left, room, outputSize - step.produced);
      // Summed before the status is looked at, because the step that answers End can also bring
      // the last bytes.
      dataCrc_ = GzipCrc32(dataCrc_, room, data.produced);
      dataLength_ += static_cast<std::uint32_t>(data.produced);
      step.consumed += data.consumed;
      step.produced += data.produced;
      if (data.status != DecodeStep::Status::End) {
        step.status = data.status;
        break;  // Going: the decoder has done what it can with this input and room
      }
      part_ = Part::Trailer;
      continue;
    }
    // Without this the loop would spin, as the header and trailer readers take nothing from empty
    // input and the status stays Going.
    if (left == 0) break;
    bool damaged = false;
    step.consumed += part_ == Part::Trailer ? ReadTrailer(in, left, damaged) : ReadHeader(in, left, damaged);
    if (damaged) step.status = DecodeStep::Status::Damaged;
  }
  // A trailer that fails its checks also reaches Done, but its status is Damaged by then and is
  // kept.
  if (step.status == DecodeStep::Status::Going && part_ == Part::Done) step.status = DecodeStep::Status::End;
  return step;
}

// field_ needs no clearing: with gathered_ at 0 the next Gather overwrites it from the start.
void GzipMemberReader::Reset() {
  decoder_->Reset();
  part_ = Part::Fixed;
  gathered_ = 0;
  flags_ = 0;
  extraLeft_ = 0;
  headerCrc_ = 0;
  dataCrc_ = 0;
  dataLength_ = 0;
}

std::size_t GzipMemberReader::ReadHeader(const unsigned char* input, std::size_t size, bool& damaged) {
  std::size_t taken = 0;
  while (taken < size && part_ < Part::Data && !damaged) {
    const unsigned char* in = input + taken;
    const std::size_t left = size - taken;
    // Remembered because the cases below move part_ on, while the CRC test after them must know
    // which part these bytes belonged to.
    const Part part = part_;
    std::size_t used = 0;
    switch (part) {
      case Part::Fixed:
        if (Gather(in, left, kFixedSize, used)) {
          flags_ = field_[3];
          damaged = field_[0] != kMagic[0] || field_[1] != kMagic[1] || field_[2] != Z_DEFLATED ||
                    (flags_ & kReservedFlags) != 0;
          part_ = NextHeaderPart(part);
        }
        break;
      case Part::ExtraLength:
        if (Gather(in, left, 2, used)) {
          extraLeft_ = LittleEndian(field_, 2);
          // An extra field of length 0 is passed over here, without waiting for another byte.
          part_ = extraLeft_ > 0 ? Part::Extra : NextHeaderPart(Part::Extra);
        }
        break;
      case Part::Extra:
        // A field longer than the input is skipped over several calls: with 300 bytes to go and
        // 100 at hand, 200 remain for later.
        used = std::min(extraLeft_, left);
        extraLeft_ -= used;
        if (extraLeft_ == 0) part_ = NextHeaderPart(part);
        break;
      case Part::Name:
      case Part::Comment: {
        // Up to and with the terminating zero byte.
        const void* end = std::memchr(in, 0, left);
        used = end ? static_cast<std::size_t>(static_cast<const unsigned char*>(end) - in) + 1 : left;
        if (end) part_ = NextHeaderPart(part);
        break;
      }
      case Part::HeaderCrc:
        if (Gather(in, left, 2, used)) {
          damaged = LittleEndian(field_, 2) != (headerCrc_ & 0xFFFF);
          part_ = Part::Data;
        }
        break;
      default: break;
    }
    // The header CRC covers every byte of the header before it.
    if (part != Part::HeaderCrc) headerCrc_ = GzipCrc32(headerCrc_, in, used);
    taken += used;
  }
  return taken;
}

std::size_t GzipMemberReader::ReadTrailer(const unsigned char* input, std::size_t size, bool& damaged) {
  std::size_t used = 0;
  if (Gather(input, size, kTrailerSize, used)) {
    damaged = LittleEndian(field_, 4) != dataCrc_ || LittleEndian(field_ + 4, 4) != dataLength_;
    part_ = Part::Done;
  }
  return used;
}

// A 10-byte field arriving as 4 bytes and then 20 takes 4 and answers false, then takes 6 and
// answers true, leaving 14 for the next part. No count may exceed kFixedSize, the size of field_.
bool GzipMemberReader::Gather(const unsigned char* input, std::size_t size, std::size_t count, std::size_t& taken) {
  taken = std::min(count - gathered_, size);
  std::memcpy(field_ + gathered_, input, taken);
  gathered_ += taken;
  if (gathered_ < count) return false;
  // Ready for the next field; the bytes in field_ stay readable until the next Gather.
  gathered_ = 0;
  return true;
}

// Relies on Part listing the optional fields in their order in the header. With flags 0x0A, Fixed
// leads to Name and Name to HeaderCrc; with 0, Fixed leads straight to Data.
GzipMemberReader::Part GzipMemberReader::NextHeaderPart(Part after) const {
  if (after < Part::ExtraLength && (flags_ & kExtraFlag) != 0) return Part::ExtraLength;
  if (after < Part::Name && (flags_ & kNameFlag) != 0) return Part::Name;
  if (after < Part::Comment && (flags_ & kCommentFlag) != 0) return Part::Comment;
  if (after < Part::HeaderCrc && (flags_ & kHeaderCrcFlag) != 0) return Part::HeaderCrc;
  return Part::Data;
}

}  // namespace zuv::engine
