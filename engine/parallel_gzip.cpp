#include "engine/parallel_gzip.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/library_events.h"
#include "engine/zlib_stream.h"
#include "platform/thread.h"

namespace zuv::engine {
namespace {

// Deflate looks back at most this far: the part of the previous block a block is primed with.
constexpr std::size_t kWindowSize = 32 * 1024;
constexpr std::size_t kGzipHeaderSize = 10;
constexpr std::size_t kFlagsOffset = 3;
constexpr std::size_t kTimeOffset = 4;
constexpr unsigned char kNameFlag = 0x08;
// A last, empty block (fixed codes, end of block at once): what deflate writes for
// Z_FINISH with nothing left, to end a member whose last written block was flushed only.
constexpr unsigned char kEmptyLastBlock[] = {0x03, 0x00};
// Blocks held at once for each helper: one being compressed, one waiting its turn.
constexpr std::size_t kBlocksPerThread = 2;

std::array<unsigned char, 8> GzipTrailer(uLong crc, std::uint64_t length) {
  const auto size = static_cast<std::uint32_t>(length);  // ISIZE: the length modulo 2^32
  return {static_cast<unsigned char>(crc),        static_cast<unsigned char>(crc >> 8),
          static_cast<unsigned char>(crc >> 16),  static_cast<unsigned char>(crc >> 24),
          static_cast<unsigned char>(size),       static_cast<unsigned char>(size >> 8),
          static_cast<unsigned char>(size >> 16), static_cast<unsigned char>(size >> 24)};
}

// One block of the source and, once compressed, its deflate data.
struct Block {
  std::vector<unsigned char> input = std::vector<unsigned char>(kWindowSize + kParallelBlockSize);
  std::size_t primed = 0;  // bytes at the start of input from the block before (the dictionary)
  std::size_t size = 0;    // the block's own bytes, after those
  bool last = false;       // the source ended with this block
  std::vector<unsigned char> output;
  std::size_t outputSize = 0;
  uLong crc = 0;
  // Guarded by the crew's lock from the moment the block is handed over.
  bool compressed = false;
  bool failed = false;

  const unsigned char* Data() const { return input.data() + primed; }
};

// Makes room for at least this much more output before each deflate call.
constexpr std::size_t kOutputStep = 16 * 1024;

bool DeflateBlock(z_stream& stream, Block& block) {
  if (deflateReset(&stream) != Z_OK) return false;
  if (block.primed > 0 && deflateSetDictionary(&stream, block.input.data(), static_cast<uInt>(block.primed)) != Z_OK) {
    return false;
  }
  stream.next_in = const_cast<unsigned char*>(block.Data());
  stream.avail_in = static_cast<uInt>(block.size);
  const int flush = block.last ? Z_FINISH : Z_SYNC_FLUSH;
  block.outputSize = 0;
  for (;;) {
    if (block.output.size() - block.outputSize < kOutputStep) block.output.resize(block.output.size() + kOutputStep);
    const std::size_t room = block.output.size() - block.outputSize;
    stream.next_out = block.output.data() + block.outputSize;
    stream.avail_out = static_cast<uInt>(room);
    const int status = deflate(&stream, flush);
    block.outputSize += room - stream.avail_out;
    if (status == Z_STREAM_ERROR) return false;
    // Until Z_FINISH has ended the stream; a flush, until deflate leaves room unused.
    if (flush == Z_FINISH ? status == Z_STREAM_END : stream.avail_out != 0) break;
  }
  block.crc = crc32(crc32(0, nullptr, 0), block.Data(), static_cast<uInt>(block.size));
  return true;
}

// The helper threads and the blocks waiting for them. Blocks are handed over in source
// order and taken in that order; the thread that runs the job waits for each in turn.
class Crew {
 public:
  // Starts one helper on each stream; as many as the system allows.
  explicit Crew(std::vector<std::unique_ptr<Deflater>>& deflaters) : deflaters_(deflaters) {
    for (auto& deflater : deflaters) {
      try {
        threads_.emplace_back(&Crew::Work, this, std::ref(deflater->stream()));
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  ~Crew() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    waiting_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  // Hands the block (filled, not to be touched again until Wait) to a helper; without
  // helpers, compresses it at once on the stream no helper took.
  void Hand(Block& block) {
    if (threads_.empty()) {
      const bool deflated = DeflateBlock(deflaters_.front()->stream(), block);
      std::lock_guard<std::mutex> lock(mutex_);
      Finish(block, deflated);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      block.compressed = false;
      queue_.push_back(&block);
    }
    waiting_.notify_one();
  }

  // Waits until the block has been compressed; false when deflate failed on it.
  bool Wait(Block& block) {
    std::unique_lock<std::mutex> lock(mutex_);
    compressed_.wait(lock, [&block] { return block.compressed; });
    return !block.failed;
  }

 private:
  void Work(z_stream& stream) {
    if (!platform::SystemAnnouncesThreads()) AnnounceLibraryEvent(platform::LibraryEvent::ThreadAttach);
    while (Block* block = Next()) {
      const bool deflated = DeflateBlock(stream, *block);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        Finish(*block, deflated);
      }
      compressed_.notify_one();
    }
    if (!platform::SystemAnnouncesThreads()) AnnounceLibraryEvent(platform::LibraryEvent::ThreadDetach);
  }

  // The next block to compress, or nullptr once the crew is ending.
  Block* Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_.wait(lock, [this] { return ending_ || !queue_.empty(); });
    if (ending_) return nullptr;
    Block* block = queue_.front();
    queue_.pop_front();
    return block;
  }

  static void Finish(Block& block, bool deflated) {
    block.failed = !deflated;
    block.compressed = true;
  }

  std::vector<std::unique_ptr<Deflater>>& deflaters_;
  std::mutex mutex_;
  std::condition_variable waiting_;     // helpers: a block was handed over, or the end
  std::condition_variable compressed_;  // the job's thread: a block was compressed
  std::deque<Block*> queue_;
  bool ending_ = false;
  std::vector<std::thread> threads_;  // last: started once everything else exists
};

// Fills block with the next part of the source, primed with the end of the block before.
std::size_t FillBlock(Block& block, const Block* previous, const BlockStreams& streams) {
  block.primed = 0;
  if (previous) {
    const std::size_t available = previous->primed + previous->size;
    block.primed = std::min(kWindowSize, available);
    std::memcpy(block.input.data(), previous->input.data() + available - block.primed, block.primed);
  }
  block.size = streams.read(block.input.data() + block.primed, kParallelBlockSize);
  block.last = block.size < kParallelBlockSize;
  return block.size;
}

}  // namespace

// zlib's plain header, so both kinds of job begin their members alike, with the fields
// put in as zlib's own header writer puts them.
std::vector<unsigned char> GzipHeader(int level, const GzipNameAndTime& fields) {
  Deflater deflater(level);
  if (!deflater) return {};
  std::array<unsigned char, 64> member{};  // an empty member: header, empty block, trailer
  z_stream& stream = deflater.stream();
  stream.next_out = member.data();
  stream.avail_out = static_cast<uInt>(member.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) return {};
  std::vector<unsigned char> header(member.begin(), member.begin() + kGzipHeaderSize);
  for (std::size_t byte = 0; byte < 4; ++byte) {
    header[kTimeOffset + byte] = static_cast<unsigned char>(fields.time >> (8 * byte));
  }
  if (fields.name && fields.name[0] != '\0') {
    header[kFlagsOffset] |= kNameFlag;
    header.insert(header.end(), fields.name, fields.name + std::strlen(fields.name) + 1);
  }
  return header;
}

class ParallelGzip::Impl {
 public:
  Impl(int level, int threads, const GzipNameAndTime& fields) : header_(GzipHeader(level, fields)) {
    for (int i = 0; i < std::max(threads, 1); ++i) {
      deflaters_.push_back(std::make_unique<Deflater>(level, kRawWindowBits));
      if (!*deflaters_.back()) ready_ = false;
    }
    ready_ = ready_ && !header_.empty();
  }

  bool Ready() const { return ready_; }

  BlocksResult Run(const BlockStreams& streams) {
    std::vector<Block> blocks(kBlocksPerThread * deflaters_.size());
    Crew crew(deflaters_);  // after the blocks: its helpers end before the blocks go
    if (!streams.write(header_.data(), header_.size())) return {BlocksEnding::WriteFailed, 0};
    std::uint64_t read = 0;
    std::uint64_t written = 0;
    uLong crc = crc32(0, nullptr, 0);
    bool endOfSource = false;
    bool lastWritten = false;
    // Blocks nextRead - blocks.size() ... nextRead - 1 are in flight; a slot is filled
    // again only once its block has been written.
    std::size_t nextRead = 0;
    std::size_t nextWrite = 0;
    BlocksEnding ending = BlocksEnding::Complete;
    for (;;) {
      while (!endOfSource && nextRead - nextWrite < blocks.size()) {
        Block& block = blocks[nextRead % blocks.size()];
        const Block* previous = nextRead > 0 ? &blocks[(nextRead - 1) % blocks.size()] : nullptr;
        const std::size_t count = FillBlock(block, previous, streams);
        endOfSource = block.last;
        if (count == 0) break;
        read += count;
        crew.Hand(block);
        ++nextRead;
      }
      if (nextWrite == nextRead) break;
      Block& block = blocks[nextWrite % blocks.size()];
      if (!crew.Wait(block)) return {BlocksEnding::WriteFailed, read};
      if (!streams.admit(block.size)) {
        ending = BlocksEnding::Stopped;
        break;
      }
      if (!streams.write(block.output.data(), block.outputSize)) return {BlocksEnding::WriteFailed, read};
      crc = crc32_combine(crc, block.crc, static_cast<z_off_t>(block.size));
      written += block.size;
      lastWritten = block.last;
      ++nextWrite;
    }
    const bool ended = lastWritten || streams.write(kEmptyLastBlock, sizeof kEmptyLastBlock);
    const std::array<unsigned char, 8> trailer = GzipTrailer(crc, written);
    if (!ended || !streams.write(trailer.data(), trailer.size())) return {BlocksEnding::WriteFailed, read};
    return {ending, read};
  }

 private:
  std::vector<unsigned char> header_;
  std::vector<std::unique_ptr<Deflater>> deflaters_;
  bool ready_ = true;
};

ParallelGzip::ParallelGzip(int level, int threads, const GzipNameAndTime& fields)
    : impl_(std::make_unique<Impl>(level, threads, fields)) {}
ParallelGzip::~ParallelGzip() = default;
ParallelGzip::operator bool() const { return impl_->Ready(); }
BlocksResult ParallelGzip::Run(const BlockStreams& streams) { return impl_->Run(streams); }

}  // namespace zuv::engine
