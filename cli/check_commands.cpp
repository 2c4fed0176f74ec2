#include "cli/check_commands.h"

#include <zlib.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_error.h"
#include "cli/exit_status.h"
#include "cli/file_operands.h"
#include "cli/gzip_job.h"
#include "cli/io.h"
#include "format/code_page.h"
#include "format/container.h"
#include "format/result_codes.h"
#include "zuv/ZUVStringCompress.h"

namespace zuv::cli {
namespace {

// A gzip member starts with these two bytes.
constexpr std::array<std::uint8_t, 2> kGzipMagic = {0x1F, 0x8B};
// Enough to hold any container's header ("ZUV2147483647,FFFFFFFF,") and the start of its payload.
constexpr std::size_t kHeadSize = 64;
// The discarding device: a job tested in full writes its output nowhere.
constexpr const char* kNowhere = "/dev/null";
// Binary data is read from a terminal only by the commands that have -f.
constexpr OutputNaming kCompressedInput{{}, false, false, true};
constexpr int kExitNotCompressed = 2;  // the control's code for "not a container", for a file that is neither

struct CheckOptions {
  FileOptions files;
};

Operand SourceOperand(const std::string& file) {
  Operand operand;
  // "-" leaves the source empty, which is how TestOne recognizes standard input.
  if (file != "-") operand.source = file;
  RefuseTerminals(operand, false, kCompressedInput);
  return operand;
}

bool StartsWithGzipMagic(std::span<const std::uint8_t> head) {
  // The size is compared first, so that an empty or one-byte head is not read past its end.
  return head.size() >= kGzipMagic.size() && std::equal(kGzipMagic.begin(), kGzipMagic.end(), head.begin());
}

// A view of the same memory, valid only as long as the data behind it.
std::span<const std::uint8_t> BytesOf(std::string_view data) {
  return std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

[[noreturn]] void ThrowNeither(const Operand& operand) {
  throw CliError(kExitNotCompressed, operand.SourceName() + ": is neither a ZUV container nor a gzip file");
}

// The first bytes of a source decide what it is; a source that starts as neither is
// answered without reading more (a device such as /dev/zero would never end).
bool StartsAsContainer(std::span<const std::uint8_t> head) {
  format::ContainerFields fields;
  return format::ParseContainer(head, fields);
}

void RequireCompressedHead(std::span<const std::uint8_t> head, const Operand& operand) {
  if (!StartsWithGzipMagic(head) && !StartsAsContainer(head)) ThrowNeither(operand);
}

// --- zuv test ---

std::int32_t UncompressAs(bool text, std::string_view data) {
  // The restored data is dropped on return; the result code is all the callers need.
  ZUVStringCompress control;
  if (text) {
    std::string restored;
    return control.StringUncompress(data, restored);
  }
  ByteArray restored;
  return control.ByteUncompress(BytesOf(data), restored);
}

// A container in text form is UTF-8 text, one in byte form almost never is; the other
// form is tried too before the data counts as failing.
int TestContainer(std::string_view data, const Operand& operand) {
  const bool looksLikeText = !format::FirstInvalidUtf8Byte(data);
  // The code of the likelier form is kept for the report. A byte-form container that happens to be
  // valid UTF-8 fails as text first and then passes as bytes; if both fail, the second code is
  // discarded.
  const std::int32_t code = UncompressAs(looksLikeText, data);
  if (code == 0 || UncompressAs(!looksLikeText, data) == 0) return kExitSuccess;
  ReportError(operand.SourceName() + ": " + ResultMessage(code));
  return static_cast<int>(format::ReportedNumber(code));
}

int TestGzip(const JobSource& source, const Operand& operand, platform::StandardStreamRelay& relay,
             const FileOptions& options) {
  JobRequest request;
  request.compress = false;
  request.progress = !options.quiet;
  request.label = "test " + operand.SourceName();
  request.sourcePath = source.standardInput ? relay.InputPath() : operand.source;
  request.destinationPath = kNowhere;
  const JobOutcome outcome = RunGzipJob(request, source, relay);
  if (outcome.result != ZUV_JOB_DONE) {
    ReportError(JobFailureMessage(outcome.result, operand));
    return outcome.result;
  }
  if (outcome.damaged) {
    ReportError(operand.SourceName() + " holds damaged or truncated gzip data");
    return kExitDamagedData;
  }
  if (outcome.trailingGarbage) {
    ReportWarning(options, operand.SourceName() + ": decompression OK, trailing garbage ignored");
    return kExitTrailingGarbage;
  }
  return kExitSuccess;
}

int TestStandardInput(const Operand& operand, const FileOptions& options) {
  RequireOpenStandardStream(platform::StandardStream::Input, kExitCannotRead);
  JobSource source;
  source.standardInput = true;
  platform::StandardStreamRelay relay;
  OpenRelay(relay, true, false);
  std::error_code error;
  if (StartsWithGzipMagic(relay.Peek(kGzipMagic.size(), error)) && !error)
    return TestGzip(source, operand, relay, options);
  const std::span<const std::uint8_t> head = relay.Peek(kHeadSize, error);
  if (error) throw CliError(kExitCannotRead, operand.SourceName() + ": " + error.message());
  RequireCompressedHead(head, operand);
  // The rest comes from standard input itself, after what the relay has read of it.
  Input input(operand);
  return TestContainer(input.ReadAll(std::string_view(reinterpret_cast<const char*>(head.data()), head.size())).Text(),
                       operand);
}

int TestOne(const std::string& file, const FileOptions& options) {
  const Operand operand = SourceOperand(file);
  if (operand.source.empty()) return TestStandardInput(operand, options);
  Input input(operand);
  char head[kHeadSize];
  const std::size_t count = input.Read(head, sizeof head);
  const std::span<const std::uint8_t> headBytes(reinterpret_cast<const std::uint8_t*>(head), count);
  RequireCompressedHead(headBytes, operand);
  if (StartsWithGzipMagic(headBytes)) {
    const JobSource source = ExamineJobSource(operand);
    platform::StandardStreamRelay unused;
    return TestGzip(source, operand, unused, options);
  }
  return TestContainer(input.ReadAll(std::string_view(head, count)).Text(), operand);
}

// With -v, "FILE:\t OK" for each whole FILE, as gzip -tv.
int RunTest(const FileOptions& options) {
  return ForEachFile(options, [&options](const std::string& file) {
    const int status = TestOne(file, options);
    if (status == kExitSuccess && options.verbose) {
      std::fprintf(stderr, "%s:\t OK\n", file == "-" ? kStandardInputName : file.c_str());
    }
    return status;
  });
}

// --- zuv list ---

struct Listing {
  const char* format;
  std::uint64_t declared;
  std::uint64_t stored;
  std::string checksum;
  std::uint64_t framing = 0;  // the gzip header and trailer, which the ratio leaves out
};

struct Totals {
  std::uint64_t declared = 0;
  std::uint64_t stored = 0;
  std::uint64_t framing = 0;
  int count = 0;
};

// The source of a listing in blocks: what is left of the block, refilled from the input,
// and the bytes read so far.
class ListedBytes {
 public:
  ListedBytes(Input& input, std::span<const std::uint8_t> head) : input_(input), block_(kBlockSize) {
    std::copy(head.begin(), head.end(), block_.begin());
    size_ = read_ = head.size();
  }
  const std::uint8_t* Data() const { return block_.data() + start_; }
  std::size_t Size() const { return size_ - start_; }
  void Consume(std::size_t count) { start_ += count; }
  // Moves what is left to the front and reads more after it; false when nothing came.
  bool Refill() {
    std::memmove(block_.data(), Data(), Size());
    size_ = Size();
    start_ = 0;
    const std::size_t count = input_.Read(reinterpret_cast<char*>(block_.data() + size_), block_.size() - size_);
    size_ += count;
    read_ += count;
    return count > 0;
  }
  std::uint64_t Read() const { return read_; }

 private:
  static constexpr std::size_t kBlockSize = 1 << 16;
  Input& input_;
  std::vector<std::uint8_t> block_;
  std::size_t start_ = 0;
  std::size_t size_ = 0;
  std::uint64_t read_ = 0;
};

// What decompressing a gzip source tells: the length and CRC-32 of all its data, every
// member's header and trailer, and whether bytes that start no member came after them.
struct GzipSums {
  std::uint64_t restored = 0;
  std::uint32_t crc = 0;
  std::uint64_t framing = 0;
  bool trailingGarbage = false;
};

class ListInflater {
 public:
  ListInflater() : ready_(inflateInit2(&stream_, 15 + 16) == Z_OK) {}
  ~ListInflater() {
    if (ready_) inflateEnd(&stream_);
  }
  ListInflater(const ListInflater&) = delete;
  ListInflater& operator=(const ListInflater&) = delete;
  explicit operator bool() const { return ready_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ready_;
};

[[noreturn]] void ThrowDamagedGzip(const Operand& operand) {
  throw CliError(kExitDamagedData, operand.SourceName() + " holds damaged or truncated gzip data");
}

// After a member, as a decompression job goes on: another member's magic, the end of the
// source, zeros up to its end (a tape's padding), trailing garbage (read to the end, for
// the stored size), or a last byte that starts a magic (a member cut off).
enum class AfterMember { NextMember, End, TrailingGarbage, Cut };

AfterMember LookAfterMember(ListedBytes& bytes) {
  if (bytes.Size() < kGzipMagic.size()) bytes.Refill();
  if (bytes.Size() == 0) return AfterMember::End;
  if (bytes.Size() == 1 && bytes.Data()[0] == kGzipMagic[0]) return AfterMember::Cut;
  if (StartsWithGzipMagic(std::span(bytes.Data(), bytes.Size()))) return AfterMember::NextMember;
  bool onlyZeros = true;
  do {
    onlyZeros =
        onlyZeros && std::all_of(bytes.Data(), bytes.Data() + bytes.Size(), [](std::uint8_t b) { return b == 0; });
    bytes.Consume(bytes.Size());
  } while (bytes.Refill());
  return onlyZeros ? AfterMember::End : AfterMember::TrailingGarbage;
}

// Decompresses the whole source, counting, in constant memory. Throws CliError 3 for
// damaged or truncated data.
GzipSums SumGzip(ListedBytes& bytes, const Operand& operand) {
  ListInflater inflater;
  if (!inflater) throw CliError(ZUV_JOB_GZIP_SOURCE_UNREADABLE, operand.SourceName() + ": out of memory");
  z_stream& stream = inflater.stream();
  std::vector<std::uint8_t> output(1 << 18);
  GzipSums sums;
  for (;;) {  // one member
    gz_header header{};
    inflateGetHeader(&stream, &header);
    bool headerCounted = false;
    std::uint64_t restored = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
      const bool inputLeft = bytes.Size() > 0 || bytes.Refill();
      stream.next_in = const_cast<Bytef*>(bytes.Data());
      stream.avail_in = static_cast<uInt>(bytes.Size());
      stream.next_out = output.data();
      stream.avail_out = static_cast<uInt>(output.size());
      // Until the header is read, inflate returns at its end, which tells its length.
      status = inflate(&stream, header.done ? Z_NO_FLUSH : Z_BLOCK);
      bytes.Consume(bytes.Size() - stream.avail_in);
      restored += output.size() - stream.avail_out;
      if (!headerCounted && header.done) {
        sums.framing += stream.total_in + kGzipTrailerSize;
        headerCounted = true;
      }
      if (status == Z_BUF_ERROR && !inputLeft) ThrowDamagedGzip(operand);
      if (status != Z_OK && status != Z_BUF_ERROR && status != Z_STREAM_END) ThrowDamagedGzip(operand);
    }
    sums.crc = static_cast<std::uint32_t>(crc32_combine(sums.crc, stream.adler, static_cast<z_off_t>(restored)));
    sums.restored += restored;
    const AfterMember next = LookAfterMember(bytes);
    if (next == AfterMember::Cut) ThrowDamagedGzip(operand);
    if (next != AfterMember::NextMember) {
      sums.trailingGarbage = next == AfterMember::TrailingGarbage;
      return sums;
    }
    inflateReset(&stream);
  }
}

// The head first: the rest is read only from a source that starts as a container or a
// gzip file. A gzip file is decompressed to tell the length of all its members' data;
// a container's header tells its own.
Listing ListingOf(Input& input, const Operand& operand, bool& trailingGarbage) {
  std::vector<std::uint8_t> head(kHeadSize);
  head.resize(input.Read(reinterpret_cast<char*>(head.data()), kHeadSize));
  RequireCompressedHead(head, operand);
  ListedBytes bytes(input, head);
  if (StartsWithGzipMagic(head)) {
    const GzipSums sums = SumGzip(bytes, operand);
    trailingGarbage = sums.trailingGarbage;
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08" PRIx32, sums.crc);
    return Listing{"gzip", sums.restored, bytes.Read(), crc, sums.framing};
  }
  format::ContainerFields fields;
  if (!format::ParseContainer(head, fields)) ThrowNeither(operand);
  bytes.Consume(bytes.Size());
  while (bytes.Refill()) bytes.Consume(bytes.Size());
  return Listing{"zuv", static_cast<std::uint64_t>(fields.declaredLength), bytes.Read(),
                 std::string(fields.checksumText)};
}

// As gzip's list: the part of the declared length that the compressed data saves (the
// stored size less the gzip header and trailer).
double Ratio(std::uint64_t declared, std::uint64_t compressed) {
  if (declared == 0) return 0.0;
  return 100.0 * (static_cast<double>(declared) - static_cast<double>(compressed)) / static_cast<double>(declared);
}

// Takes text for all columns, so that the heading, the rows and the totals share one set of
// widths.
void PrintRow(const std::string& declared, const std::string& stored, const std::string& ratio,
              const std::string& checksum, const std::string& format, const std::string& name) {
  std::printf("%12s %12s %7s  %-9s %-7s %s\n", declared.c_str(), stored.c_str(), ratio.c_str(), checksum.c_str(),
              format.c_str(), name.c_str());
}

std::string RatioText(std::uint64_t declared, std::uint64_t stored, std::uint64_t framing) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", Ratio(declared, stored - framing));
  return text;
}

int ListOne(const std::string& file, const FileOptions& options, Totals& totals) {
  const Operand operand = SourceOperand(file);
  Input input(operand);
  bool trailingGarbage = false;
  const Listing listing = ListingOf(input, operand, trailingGarbage);
  PrintRow(std::to_string(listing.declared), std::to_string(listing.stored),
           RatioText(listing.declared, listing.stored, listing.framing), listing.checksum, listing.format,
           operand.SourceName());
  totals.declared += listing.declared;
  totals.stored += listing.stored;
  totals.framing += listing.framing;
  ++totals.count;
  if (trailingGarbage) {
    ReportWarning(options, operand.SourceName() + ": decompression OK, trailing garbage ignored");
    return kExitTrailingGarbage;
  }
  return kExitSuccess;
}

int RunList(const CheckOptions& options) {
  RequireOpenStandardStream(platform::StandardStream::Output, kExitWriteIncomplete);
  PrintRow("declared", "stored", "ratio", "checksum", "format", "name");
  Totals totals;
  const int status = ForEachFile(
      options.files, [&options, &totals](const std::string& file) { return ListOne(file, options.files, totals); });
  if (totals.count > 1) {
    PrintRow(std::to_string(totals.declared), std::to_string(totals.stored),
             RatioText(totals.declared, totals.stored, totals.framing), "", "", "(totals)");
  }
  FlushStandardOutput();
  return status;
}

}  // namespace

void AddCheckCommands(CLI::App& app, int& exitStatus) {
  auto testOptions = std::make_shared<CheckOptions>();
  CLI::App* test =
      app.add_subcommand("test", "Check that each FILE is a whole ZUV container or gzip file, writing nothing");
  AddFileOptions(*test, testOptions->files, false);
  test->footer("Example:\n  zuv test notes.txt.zuv report.csv.gz     silent when both are whole");
  test->callback([testOptions, &exitStatus] { exitStatus = RunTest(testOptions->files); });

  auto listOptions = std::make_shared<CheckOptions>();
  CLI::App* list = app.add_subcommand(
      "list", "Show the declared length, stored size, ratio and checksum of each ZUV container or gzip file");
  AddFileOptions(*list, listOptions->files, false);
  list->footer(
      "Example:\n  zuv list notes.txt.zuv report.csv.gz\n\n"
      "A gzip file is decompressed (nothing is written): its declared length and CRC-32 are\n"
      "those of the data of all its members, and the ratio leaves out every member's header\n"
      "and trailer.");
  list->callback([listOptions, &exitStatus] { exitStatus = RunList(*listOptions); });
}

}  // namespace zuv::cli
