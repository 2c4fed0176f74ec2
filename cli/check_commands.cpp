#include "cli/check_commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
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

// A gzip member starts with these two bytes; it ends with its CRC-32 and its length
// modulo 2^32 (ISIZE), both little-endian, after a header of at least 10 bytes.
constexpr std::array<std::uint8_t, 2> kGzipMagic = {0x1F, 0x8B};
constexpr std::size_t kSmallestGzipFile = kSmallestGzipHeader + kGzipTrailerSize;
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
  if (file != "-") operand.source = file;
  RefuseTerminals(operand, false, kCompressedInput);
  return operand;
}

bool StartsWithGzipMagic(std::span<const std::uint8_t> head) {
  return head.size() >= kGzipMagic.size() && std::equal(kGzipMagic.begin(), kGzipMagic.end(), head.begin());
}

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

// The first bytes of a file, its last bytes and its size, read in one pass (standard
// input included).
struct Ends {
  std::vector<std::uint8_t> head;
  std::vector<std::uint8_t> tail;
  std::uint64_t size = 0;
};

void KeepAsTail(Ends& ends, std::span<const std::uint8_t> bytes) {
  ends.tail.insert(ends.tail.end(), bytes.begin(), bytes.end());
  if (ends.tail.size() > kGzipTrailerSize) {
    ends.tail.erase(ends.tail.begin(), ends.tail.end() - static_cast<std::ptrdiff_t>(kGzipTrailerSize));
  }
  ends.size += bytes.size();
}

// The head first: the rest is read only from a source that starts as a container or a
// gzip file.
Ends ReadEnds(Input& input, const Operand& operand) {
  Ends ends;
  ends.head.resize(kHeadSize);
  ends.head.resize(input.Read(reinterpret_cast<char*>(ends.head.data()), kHeadSize));
  RequireCompressedHead(ends.head, operand);
  KeepAsTail(ends, ends.head);
  std::vector<char> chunk(65536);
  while (const std::size_t count = input.Read(chunk.data(), chunk.size())) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(chunk.data()), count);
    const std::size_t kept =
        std::min(bytes.size(), kLongestGzipHeadKept - std::min(ends.head.size(), kLongestGzipHeadKept));
    ends.head.insert(ends.head.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
    KeepAsTail(ends, bytes);
  }
  return ends;
}

std::uint32_t LittleEndian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

Listing ListingOf(const Ends& ends, const Operand& operand) {
  if (StartsWithGzipMagic(ends.head)) {
    if (ends.size < kSmallestGzipFile) {
      throw CliError(kExitDamagedData, operand.SourceName() + " holds damaged or truncated gzip data");
    }
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08" PRIx32, LittleEndian32(ends.tail.data()));
    // As gzip's list; a header longer than what was kept counts as its fixed part alone.
    const std::uint64_t framing = GzipHeaderLength(ends.head).value_or(kSmallestGzipHeader) + kGzipTrailerSize;
    return Listing{"gzip", LittleEndian32(ends.tail.data() + 4), ends.size, crc, std::min(framing, ends.size)};
  }
  format::ContainerFields fields;
  if (!format::ParseContainer(ends.head, fields)) ThrowNeither(operand);
  return Listing{"zuv", static_cast<std::uint64_t>(fields.declaredLength), ends.size, std::string(fields.checksumText)};
}

// As gzip's list: the part of the declared length that the compressed data saves (the
// stored size less the gzip header and trailer).
double Ratio(std::uint64_t declared, std::uint64_t compressed) {
  if (declared == 0) return 0.0;
  return 100.0 * (static_cast<double>(declared) - static_cast<double>(compressed)) / static_cast<double>(declared);
}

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

int ListOne(const std::string& file, Totals& totals) {
  const Operand operand = SourceOperand(file);
  Input input(operand);
  const Listing listing = ListingOf(ReadEnds(input, operand), operand);
  PrintRow(std::to_string(listing.declared), std::to_string(listing.stored),
           RatioText(listing.declared, listing.stored, listing.framing), listing.checksum, listing.format,
           operand.SourceName());
  totals.declared += listing.declared;
  totals.stored += listing.stored;
  totals.framing += listing.framing;
  ++totals.count;
  return kExitSuccess;
}

int RunList(const CheckOptions& options) {
  RequireOpenStandardStream(platform::StandardStream::Output, kExitWriteIncomplete);
  PrintRow("declared", "stored", "ratio", "checksum", "format", "name");
  Totals totals;
  const int status = ForEachFile(options.files, [&totals](const std::string& file) { return ListOne(file, totals); });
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
      "For a gzip file the declared length and the checksum are its last member's: ISIZE (the\n"
      "length modulo 2^32) and CRC-32.");
  list->callback([listOptions, &exitStatus] { exitStatus = RunList(*listOptions); });
}

}  // namespace zuv::cli
