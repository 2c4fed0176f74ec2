#include "engine/gzip_files.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/compression_level.h"
#include "engine/deflate_stream.h"
#include "engine/file_jobs.h"
#include "engine/gzip_member.h"
#include "engine/job_state.h"
#include "engine/job_threads.h"
#include "engine/parallel_gzip.h"
#include "engine/zlib_stream.h"
#include "platform/file_identity.h"
#include "platform/file_stream.h"
#include "zuv/job_results.h"

namespace zuv::engine {
namespace {

// One step of a job's work, between two looks at its pause and cancel requests: 4096
// bytes of source for compression.
constexpr std::size_t kStepSize = 4096;
// At most this much output a step for decompression: the rest of the output's block, so
// the data is restored where it is written from, while a step still takes well under a
// millisecond. A paused job's steps stay at kStepSize, so that it creeps on as slowly as
// ever (one step a beat).
constexpr std::size_t kInflateStepSize = 128 * 1024;
// Files are read and written in blocks of this size: few system calls, while the steps
// keep progress, pause and cancel as fine-grained as ever.
constexpr std::size_t kBlockSize = 128 * 1024;
constexpr platform::FileStream::Buffering kBlocks = platform::FileStream::Buffering::Unbuffered;
constexpr std::size_t kGzipHeaderTestMinimum = 20;
constexpr unsigned char kGzipMagic[] = {0x1F, 0x8B};

// A job's output, gathered into blocks that are each written to the file in one call.
class BlockWriter {
 public:
  explicit BlockWriter(platform::FileStream& file) : file_(file), block_(kBlockSize) {}

  // The free space at the end of the block, at most limit bytes; never empty, since a
  // full block is written before more is asked for.
  unsigned char* Room() { return block_.data() + used_; }
  std::size_t RoomSize(std::size_t limit) const { return std::min(limit, block_.size() - used_); }
  void Commit(std::size_t count) {
    used_ += count;
    total_ += count;
  }
  // Bytes committed so far.
  std::uint64_t Total() const { return total_; }
  // Copies size bytes in, writing each block that fills; false when a write failed.
  bool Append(const unsigned char* data, std::size_t size) {
    while (size > 0) {
      const std::size_t count = RoomSize(size);
      std::memcpy(Room(), data, count);
      Commit(count);
      if (!WriteWhenFull()) return false;
      data += count;
      size -= count;
    }
    return true;
  }

  // Writes the block once it is full; false when the file did not take all of it.
  bool WriteWhenFull() { return used_ < block_.size() || Write(); }
  // Writes what the block holds.
  bool Write() {
    const bool written = used_ == 0 || file_.Write(block_.data(), used_);
    used_ = 0;
    return written;
  }

 private:
  platform::FileStream& file_;
  std::vector<unsigned char> block_;
  std::size_t used_ = 0;
  std::uint64_t total_ = 0;
};

// The source of a decompression job: the bytes of the block read last that the members'
// reader has not taken yet, refilled from the file one block at a time.
class SourceBlocks {
 public:
  explicit SourceBlocks(platform::FileStream& file) : file_(file), block_(kBlockSize) {}

  // Moves the bytes not taken to the front of the block and reads more after them; false
  // when nothing more came (the end of the file, or a read error).
  bool Refill() {
    if (size_ > 0) std::memmove(block_.data(), next_, size_);
    const std::size_t count = file_.Read(block_.data() + size_, block_.size() - size_);
    read_ += count;
    next_ = block_.data();
    size_ += count;
    return count > 0;
  }
  void Consume(std::size_t count) {
    next_ += count;
    size_ -= count;
  }

  const unsigned char* Data() const { return next_; }
  std::size_t Size() const { return size_; }
  bool Failed() const { return file_.Failed(); }
  // Bytes of the file the reader has taken.
  std::uint64_t Consumed() const { return read_ - size_; }

 private:
  platform::FileStream& file_;
  std::vector<unsigned char> block_;
  const unsigned char* next_ = nullptr;
  std::size_t size_ = 0;
  std::uint64_t read_ = 0;
};

// How the gzip data of a decompression job ended.
enum class GzipEnding {
  Complete,         // the last member ended with a valid trailer, and the file with it
  TrailingGarbage,  // as Complete, but bytes that start no member follow the last one
  NextMember,       // (between members) another member follows
  Damaged,          // invalid data, a CRC or length mismatch, a read error, or the file ends early
  NoMemory,         // the decoder ran out of memory
  WriteFailed,      // the destination did not take every byte
  Stopped,          // cancelled
};

std::uint32_t AsProgress(std::uint64_t bytes) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, std::numeric_limits<std::uint32_t>::max()));
}

// Passes over zero bytes, up to the end of the file (what a tape's last block is padded
// with) or the first byte that is not zero; true when only zeros were left.
bool SkipZeros(SourceBlocks& input) {
  do {
    const unsigned char* const end = input.Data() + input.Size();
    const unsigned char* const other = std::find_if(input.Data(), end, [](unsigned char b) { return b != 0; });
    input.Consume(static_cast<std::size_t>(other - input.Data()));
    if (other != end) return false;
  } while (input.Refill());
  return true;
}

// At the end of a member: the file ends there (zeros that pad it to its end included),
// the next member's magic follows, or bytes that start no member, which are left unread.
GzipEnding AfterMember(SourceBlocks& input) {
  if (input.Size() < sizeof kGzipMagic) input.Refill();
  if (input.Size() > 0 && input.Data()[0] == 0) {
    const bool padding = SkipZeros(input);
    Job().DoneBytes.store(AsProgress(input.Consumed()));
    if (!padding) return GzipEnding::TrailingGarbage;
  }
  if (input.Size() == 0) return input.Failed() ? GzipEnding::Damaged : GzipEnding::Complete;
  // One byte left of a file is the start of a member that was cut off.
  if (input.Size() == 1 && input.Data()[0] == kGzipMagic[0]) return GzipEnding::Damaged;
  if (input.Size() >= sizeof kGzipMagic && input.Data()[0] == kGzipMagic[0] && input.Data()[1] == kGzipMagic[1]) {
    return GzipEnding::NextMember;
  }
  return GzipEnding::TrailingGarbage;
}

// Restores every member of the source into the output, one step of at most
// kInflateStepSize output bytes at a time (kStepSize while paused), written straight into
// the output's block. Only the end of the last member (its trailer checked), with nothing
// after it, is a complete file. Once the file has no more bytes, the reader still runs
// until it has nothing more to give: the bytes it has taken in may hold more data than
// the last step had room for.
GzipEnding InflateMembers(GzipMemberReader& member, SourceBlocks& input, BlockWriter& output) {
  JobState& job = Job();
  while (!ShouldStopBeforeStep()) {
    if (input.Size() == 0) input.Refill();
    const std::size_t room = output.RoomSize(job.Paused.load() != 0 ? kStepSize : kInflateStepSize);
    const DecodeStep step = member.Step(input.Data(), input.Size(), output.Room(), room);
    input.Consume(step.consumed);
    output.Commit(step.produced);
    // Progress counts compressed bytes consumed, measured against the compressed size,
    // once there is output: a file that restores to nothing stays at 0.
    if (output.Total() > 0) job.DoneBytes.store(AsProgress(input.Consumed()));
    if (!output.WriteWhenFull()) return GzipEnding::WriteFailed;
    switch (step.status) {
      case DecodeStep::Status::End: {
        const GzipEnding next = AfterMember(input);
        if (next != GzipEnding::NextMember) return next;
        member.Reset();
        break;
      }
      case DecodeStep::Status::NoMemory: return GzipEnding::NoMemory;
      case DecodeStep::Status::Damaged: return GzipEnding::Damaged;
      case DecodeStep::Status::Going:
        // Nothing taken and nothing given: the file ends inside a member.
        if (step.consumed == 0 && step.produced == 0) return GzipEnding::Damaged;
        break;
    }
  }
  return GzipEnding::Stopped;
}

// How the source of a compression job was read.
enum class SourceEnding { Complete, ReadFailed, WriteFailed, Stopped };

struct SourceRead {
  SourceEnding ending;
  std::uint64_t bytes;  // read from the source
};

// Runs deflate over size bytes (none with Z_FINISH, to end the member) and writes every
// block of output that fills; false when a write failed.
bool Deflate(z_stream& stream, unsigned char* data, std::size_t size, int flush, BlockWriter& output) {
  stream.next_in = data;
  stream.avail_in = static_cast<uInt>(size);
  for (;;) {
    stream.next_out = output.Room();
    const std::size_t room = output.RoomSize(kBlockSize);
    stream.avail_out = static_cast<uInt>(room);
    const int status = deflate(&stream, flush);
    output.Commit(room - stream.avail_out);
    if (!output.WriteWhenFull()) return false;
    // Until Z_FINISH has ended the member; otherwise until deflate leaves output room unused.
    if (flush == Z_FINISH ? status == Z_STREAM_END : stream.avail_out != 0) return true;
    if (status == Z_STREAM_ERROR) return false;
  }
}

// Reads the source a block at a time and deflates each block in steps of kStepSize bytes.
SourceRead DeflateSource(z_stream& stream, platform::FileStream& source, BlockWriter& output) {
  JobState& job = Job();
  std::vector<unsigned char> block(kBlockSize);
  std::uint64_t bytes = 0;
  for (;;) {
    const std::size_t count = source.Read(block.data(), block.size());
    bytes += count;
    for (std::size_t offset = 0; offset < count; offset += kStepSize) {
      if (ShouldStopBeforeStep()) return SourceRead{SourceEnding::Stopped, bytes};
      const std::size_t step = std::min(kStepSize, count - offset);
      if (!Deflate(stream, block.data() + offset, step, Z_NO_FLUSH, output)) {
        return SourceRead{SourceEnding::WriteFailed, bytes};
      }
      job.DoneBytes.fetch_add(static_cast<std::uint32_t>(step));
    }
    if (count < block.size()) {
      return SourceRead{source.Failed() ? SourceEnding::ReadFailed : SourceEnding::Complete, bytes};
    }
  }
}

// Writes the rest of the output and closes the destination; the read's ending becomes
// WriteFailed when the file did not take everything.
SourceRead Flushed(SourceRead read, bool written, BlockWriter& output, platform::FileStream& destination) {
  written = output.Write() && written;
  written = destination.Close() && written;
  if (!written) read.ending = SourceEnding::WriteFailed;
  return read;
}

bool HasNameOrTime(const GzipNameAndTime& fields) {
  return (fields.name && fields.name[0] != '\0') || fields.time != 0;
}

// Has zlib write the name and time in the stream's header, with the operating system's
// byte of its plain header, so the header is the parallel job's (GzipHeader). head must
// outlive the first deflate call, which writes it. False when zlib refused.
bool SetNameAndTime(z_stream& stream, gz_header& head, const GzipNameAndTime& fields, int level) {
  constexpr std::size_t kOperatingSystemOffset = 9;
  const std::vector<unsigned char> plain = GzipHeader(level);
  if (plain.empty()) return false;
  head.time = fields.time;
  head.name = fields.name && fields.name[0] != '\0' ? reinterpret_cast<Bytef*>(const_cast<char*>(fields.name)) : Z_NULL;
  head.os = plain[kOperatingSystemOffset];
  return deflateSetHeader(&stream, &head) == Z_OK;
}

// The one-thread job: one deflate stream over the source, in steps. Nothing when the
// stream or the destination cannot be set up.
std::optional<SourceRead> CompressInOneStream(platform::FileStream& source, const char* destPath,
                                              const GzipNameAndTime& fields) {
  const int level = CompressionLevel();
  Deflater deflater(level);
  if (!deflater) return std::nullopt;
  gz_header head{};
  if (HasNameOrTime(fields) && !SetNameAndTime(deflater.stream(), head, fields, level)) return std::nullopt;
  platform::FileStream destination;
  if (!destination.Open(destPath, "wb", kBlocks)) return std::nullopt;
  Job().DoneBytes.store(0);
  BlockWriter output(destination);
  const SourceRead read = DeflateSource(deflater.stream(), source, output);
  // A stopped job still ends its gzip member, so the file holds the part read so far.
  const bool ended =
      read.ending != SourceEnding::WriteFailed && Deflate(deflater.stream(), nullptr, 0, Z_FINISH, output);
  return Flushed(read, ended, output, destination);
}

// Before a block of the parallel job is written: its source bytes counted in steps, with
// the pause and cancel requests looked at before each, as the one-thread job does. A
// cancelled job's progress is put back to the blocks written.
bool AdmitBlock(std::size_t size, std::uint64_t& admitted) {
  JobState& job = Job();
  for (std::size_t offset = 0; offset < size; offset += kStepSize) {
    if (ShouldStopBeforeStep()) {
      job.DoneBytes.store(AsProgress(admitted));
      return false;
    }
    job.DoneBytes.fetch_add(static_cast<std::uint32_t>(std::min(kStepSize, size - offset)));
  }
  admitted += size;
  return true;
}

// The job on several threads: blocks of the source compressed side by side into one gzip
// member. Nothing when the streams or the destination cannot be set up.
std::optional<SourceRead> CompressInBlocks(platform::FileStream& source, const char* destPath, std::int32_t threads,
                                           const GzipNameAndTime& fields) {
  ParallelGzip gzip(CompressionLevel(), threads, fields);
  if (!gzip) return std::nullopt;
  platform::FileStream destination;
  if (!destination.Open(destPath, "wb", kBlocks)) return std::nullopt;
  Job().DoneBytes.store(0);
  BlockWriter output(destination);
  std::uint64_t admitted = 0;
  const BlocksResult result = gzip.Run(BlockStreams{
      [&source](unsigned char* data, std::size_t size) { return source.Read(data, size); },
      [&admitted](std::size_t size) { return AdmitBlock(size, admitted); },
      [&output](const unsigned char* data, std::size_t size) { return output.Append(data, size); },
  });
  SourceRead read{SourceEnding::Complete, result.bytesRead};
  if (result.ending == BlocksEnding::Stopped) read.ending = SourceEnding::Stopped;
  if (result.ending == BlocksEnding::Complete && source.Failed()) read.ending = SourceEnding::ReadFailed;
  return Flushed(read, result.ending != BlocksEnding::WriteFailed, output, destination);
}

// True when destPath names the file the job reads, through whatever link: the worker's
// own look, for a destination that has become the source since the start command.
bool IsTheSource(const platform::FileStream& source, const char* destPath) {
  const std::optional<platform::FileIdentity> read = source.Identity();
  const std::optional<platform::FileIdentity> written = platform::IdentityOf(destPath);
  return read && written && *read == *written;
}

}  // namespace

std::int32_t CompressFile(const char* sourcePath, const char* destPath) {
  BeginJobBody();
  // The source is opened first, so a missing source leaves an existing destination alone.
  platform::FileStream source;
  if (!source.Open(sourcePath, "rb", kBlocks)) return ZUV_JOB_SOURCE_UNREADABLE;
  const std::optional<std::uint64_t> sourceSize = MeasureSource(source);
  if (IsTheSource(source, destPath)) return ZUV_JOB_GZIP_DESTINATION_UNWRITABLE;
  const std::int32_t threads = JobThreads();
  const HeaderFields& header = JobHeaderFields();
  const GzipNameAndTime fields{header.name, header.time};
  const std::optional<SourceRead> read =
      threads > 1 ? CompressInBlocks(source, destPath, threads, fields) : CompressInOneStream(source, destPath, fields);
  if (!read) return ZUV_JOB_GZIP_DESTINATION_UNWRITABLE;
  if (read->ending == SourceEnding::WriteFailed) return ZUV_JOB_WRITE_INCOMPLETE;
  // A read error, or an end before the size the source had when it was opened (another
  // program cut it short): the gzip file is complete, but of a part of the data only.
  const bool cutShort = read->ending == SourceEnding::ReadFailed ||
                        (read->ending == SourceEnding::Complete && sourceSize && read->bytes < *sourceSize);
  return cutShort ? ZUV_JOB_SOURCE_UNREADABLE : ZUV_JOB_DONE;
}

std::int32_t UncompressFile(const char* sourcePath, const char* destPath) {
  JobState& job = Job();
  BeginJobBody();
  platform::FileStream source;
  if (!source.Open(sourcePath, "rb", kBlocks)) return ZUV_JOB_SOURCE_NOT_GZIP;
  MeasureSource(source);
  std::unique_ptr<MemberDecoder> decoder = MakeStreamMemberDecoder();
  SourceBlocks input(source);
  input.Refill();
  if (!IsGzipHeader(input.Data(), input.Size())) return ZUV_JOB_SOURCE_NOT_GZIP;
  if (!decoder) return ZUV_JOB_GZIP_SOURCE_UNREADABLE;
  GzipMemberReader member(std::move(decoder));
  if (IsTheSource(source, destPath)) return ZUV_JOB_DESTINATION_UNWRITABLE;
  platform::FileStream destination;
  if (!destination.Open(destPath, "wb", kBlocks)) return ZUV_JOB_DESTINATION_UNWRITABLE;

  job.DoneBytes.store(0);
  BlockWriter output(destination);
  const GzipEnding ending = InflateMembers(member, input, output);
  const bool flushed = output.Write();
  const bool closed = destination.Close();
  if (ending == GzipEnding::Damaged) job.ReadError.store(1);
  if (ending == GzipEnding::TrailingGarbage) {
    job.TrailingGarbage.store(1);
    job.DoneBytes.store(AsProgress(static_cast<std::uint64_t>(job.TotalBytes.load())));  // done with the file
  }
  if (ending == GzipEnding::NoMemory) return ZUV_JOB_GZIP_SOURCE_UNREADABLE;
  return ending == GzipEnding::WriteFailed || !flushed || !closed ? ZUV_JOB_WRITE_INCOMPLETE : ZUV_JOB_DONE;
}

bool IsGzipHeader(const unsigned char* head, std::size_t count) {
  return count >= kGzipHeaderTestMinimum && head[0] == kGzipMagic[0] && head[1] == kGzipMagic[1] &&
         head[2] == Z_DEFLATED;
}

}  // namespace zuv::engine
