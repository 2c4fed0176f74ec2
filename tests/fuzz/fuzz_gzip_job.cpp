// Differential: the engine's gzip decompression job (its body, run synchronously) on any
// file, against zlib's own gzip reader on the same bytes, member after member. The job
// reads each member's header and trailer itself and its deflate data through a decoder,
// so its header, CRC and length checks are held to zlib's too. What zlib restores, the
// job writes, byte for byte, damaged and cut-short files included; the job
// ends with 0, and "readerror" is 1 exactly when zlib rejects the data or it ends inside a
// member; "trailinggarbage" is 1 when bytes that start no member follow a complete one
// (zeros up to the end of the file pad it, as on tape, and are no garbage).
// A file of fewer than 20 bytes, or without the gzip magic and the deflate method, gives
// 9 and no destination.
//
// Input: a mode byte, then the file. With the mode's top bit set, the file starts with a
// valid member of stored blocks that ends (mode & 0x7F) - 64 bytes from the job's 128 KiB
// read block, so that the fuzzed members straddle the point where the job reads more.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/gzip_files.h"
#include "engine/job_state.h"
#include "tests/fuzz/fuzz_folder.h"
#include "zuv/job_results.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kReadBlock = 128 * 1024;
constexpr std::size_t kLargestOutput = std::size_t{64} << 20;  // far beyond what max_len allows

struct Restored {
  Bytes data;
  bool damaged = false;
  bool trailingGarbage = false;
};

// zlib's inflate over the whole file, one member after another. After a member, the file
// ends (complete), the gzip magic 1F 8B starts the next member, a lone 1F is a member cut
// off after its first byte (damaged), zeros to the end pad the file (complete), and
// anything else is trailing garbage.
Restored InflateMembers(std::span<const std::uint8_t> file) {
  Restored restored;
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) std::abort();
  stream.next_in = const_cast<Bytef*>(file.data());
  stream.avail_in = static_cast<uInt>(file.size());
  Bytes chunk(64 * 1024);
  for (;;) {
    stream.next_out = chunk.data();
    stream.avail_out = static_cast<uInt>(chunk.size());
    const int status = inflate(&stream, Z_NO_FLUSH);
    restored.data.insert(restored.data.end(), chunk.data(), stream.next_out);
    if (restored.data.size() > kLargestOutput) std::abort();
    if (status == Z_OK) continue;
    if (status != Z_STREAM_END) {  // damaged, or Z_BUF_ERROR: the file ended inside the member
      restored.damaged = true;
      break;
    }
    if (stream.avail_in == 0) break;
    if (stream.avail_in >= 2 && stream.next_in[0] == 0x1F && stream.next_in[1] == 0x8B) {
      inflateReset(&stream);
      continue;
    }
    const std::span<const std::uint8_t> rest(stream.next_in, stream.avail_in);
    if (rest.size() == 1 && rest[0] == 0x1F) {
      restored.damaged = true;
    } else if (!std::all_of(rest.begin(), rest.end(), [](std::uint8_t byte) { return byte == 0; })) {
      restored.trailingGarbage = true;
    }
    break;
  }
  inflateEnd(&stream);
  return restored;
}

// A member of `size` bytes in all (at most 196 KiB), of three stored blocks of noise: 10
// bytes of header, 5 a block, 8 of trailer.
Bytes StoredMember(std::size_t size) {
  constexpr std::size_t kBlocks = 3;
  static const Bytes noise = [] {
    Bytes made(kBlocks * 65535);
    std::uint32_t state = 1;
    for (std::uint8_t& byte : made) {
      state = state * 1103515245u + 12345u;
      byte = static_cast<std::uint8_t>(state >> 24);
    }
    return made;
  }();
  const std::span<const std::uint8_t> data(noise.data(), size - 10 - kBlocks * 5 - 8);
  Bytes member = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0x03};
  for (std::size_t block = 0; block < kBlocks; ++block) {
    const std::span<const std::uint8_t> part = data.subspan(
        block * data.size() / kBlocks, (block + 1) * data.size() / kBlocks - block * data.size() / kBlocks);
    const auto length = static_cast<std::uint16_t>(part.size());
    const auto last = static_cast<std::uint8_t>(block + 1 == kBlocks ? 1 : 0);
    member.insert(member.end(), {last, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                                 static_cast<std::uint8_t>(~length), static_cast<std::uint8_t>(~length >> 8)});
    member.insert(member.end(), part.begin(), part.end());
  }
  const auto crc = static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
  const auto length = static_cast<std::uint32_t>(data.size());
  for (const std::uint32_t word : {crc, length}) {
    for (int shift = 0; shift < 32; shift += 8) member.push_back(static_cast<std::uint8_t>(word >> shift));
  }
  return member;
}

[[noreturn]] void Fail(const char* what, std::int32_t result, const Restored& expected) {
  std::fprintf(stderr, "gzip job: %s (result %d, readerror %d, trailinggarbage %d; zlib: %s)\n", what, result,
               zuv::engine::Job().ReadError.load(), zuv::engine::Job().TrailingGarbage.load(),
               expected.damaged           ? "damaged"
               : expected.trailingGarbage ? "trailing garbage"
                                          : "complete");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Bytes file;
  if ((data[0] & 0x80) != 0) file = StoredMember(kReadBlock - 64 + (data[0] & 0x7F));
  file.insert(file.end(), data + 1, data + size);

  const std::string& folder = zuv::fuzz::PrivateFolder::Path();
  const std::string source = folder + "source.gz";
  const std::string dest = folder + "restored";
  // New files each time: rewriting a file in place makes some file systems write it out.
  std::filesystem::remove(source);
  std::filesystem::remove(dest);
  zuv::fuzz::WriteWholeFile(source, file);
  const std::int32_t result = zuv::engine::UncompressFile(source.c_str(), dest.c_str());
  const auto& job = zuv::engine::Job();

  const bool gzip = file.size() >= 20 && file[0] == 0x1F && file[1] == 0x8B && file[2] == Z_DEFLATED;
  const Restored expected = gzip ? InflateMembers(file) : Restored{};
  if (!gzip) {
    if (result != ZUV_JOB_SOURCE_NOT_GZIP) Fail("not a gzip file, but not result 9", result, expected);
    if (std::filesystem::exists(dest)) Fail("made a destination for a file that is not gzip", result, expected);
    if (job.ReadError.load() != 0 || job.TrailingGarbage.load() != 0) Fail("flags set without data", result, expected);
    return 0;
  }
  if (result != ZUV_JOB_DONE) Fail("result not 0", result, expected);
  if ((job.ReadError.load() == 1) != expected.damaged) Fail("readerror disagrees with zlib", result, expected);
  if ((job.TrailingGarbage.load() == 1) != expected.trailingGarbage) {
    Fail("trailinggarbage disagrees with zlib", result, expected);
  }
  const Bytes written = zuv::fuzz::ReadWholeFile(dest).value_or(Bytes());
  if (written != expected.data) {
    const auto differ = std::mismatch(written.begin(), written.end(), expected.data.begin(), expected.data.end());
    std::fprintf(stderr, "the job wrote %zu bytes, zlib restores %zu; they differ from byte %td on\n", written.size(),
                 expected.data.size(), differ.first - written.begin());
    Fail("restored bytes differ from zlib's", result, expected);
  }
  return 0;
}
