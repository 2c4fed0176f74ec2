// Peak memory of one operation on 20 MB (or SIZE bytes) of text: the process's high-water
// mark grown by the operation alone, after the input (and, for the uncompress operations,
// its compressed form) is ready. bench/run.sh runs each operation in a process of its own
// and prints the ratios.
//   memory_probe compress2|ByteCompress|uncompress|ByteUncompress [SIZE]
// With a FILE instead of a size, the control's operation runs on that file's content (for
// the uncompress operations a container, as `zuv compress` writes it) and the probe prints
// the whole process's peak, input included: the figure bench/cli_memory.sh sets the zuv
// tool's peak against.
//   memory_probe ByteCompress|ByteUncompress|StringCompress|StringUncompress FILE
#include <malloc.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/corpus.h"
#include "zuv/ZUVStringCompress.h"

namespace {

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

bool IsSize(const char* text) {
  const std::string digits = text;
  return !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
}

// The file's content in a buffer of exactly its size, as a caller of the control holds it.
template <typename Buffer>
bool ReadFile(const char* path, Buffer& content) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  content.resize(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  return static_cast<bool>(
      in.read(reinterpret_cast<char*>(content.data()), static_cast<std::streamsize>(content.size())));
}

// The control's operation on FILE, in a process that holds nothing else: the process's
// peak in kilobytes, or 64 for an unknown operation, 66 for an unreadable file.
int ProbeFile(const std::string& operation, const char* path) {
  zuv::ZUVStringCompress control;
  const bool bytes = operation == "ByteCompress" || operation == "ByteUncompress";
  const bool text = operation == "StringCompress" || operation == "StringUncompress";
  if (!bytes && !text) return 64;
  std::int32_t code;
  if (bytes) {
    std::vector<std::uint8_t> input;
    if (!ReadFile(path, input)) return 66;
    zuv::ByteArray output;
    code = operation == "ByteCompress" ? control.ByteCompress(input, output) : control.ByteUncompress(input, output);
  } else {
    std::string input;
    if (!ReadFile(path, input)) return 66;
    zuv::Text output;
    code =
        operation == "StringCompress" ? control.StringCompress(input, output) : control.StringUncompress(input, output);
  }
  if (code != 0) return 65;
  std::printf("%ld\n", PeakKilobytes());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  const std::string operation = argv[1];
  if (argc > 2 && !IsSize(argv[2])) return ProbeFile(operation, argv[2]);
  const std::size_t size = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 20u << 20;
  const std::vector<std::uint8_t> input = zuv::bench::CorpusOf(zuv::bench::CorpusKind::Text, size);
  zuv::ZUVStringCompress control;
  zuv::ByteArray container;
  std::vector<std::uint8_t> stream(compressBound(static_cast<uLong>(size)));
  uLongf streamLength = static_cast<uLongf>(stream.size());
  if (operation == "uncompress") compress2(stream.data(), &streamLength, input.data(), static_cast<uLong>(size), 6);
  if (operation == "ByteUncompress" || operation == "ByteCompress") {
    control.ByteCompress(std::vector<std::uint8_t>{1}, container);  // loads the engine first
  }
  if (operation == "ByteUncompress") control.ByteCompress(input, container);
  if (operation != "uncompress" && operation != "compress2") stream = {};
  malloc_trim(0);
  const long before = PeakKilobytes();

  if (operation == "compress2") {
    std::vector<std::uint8_t> output(compressBound(static_cast<uLong>(size)));
    uLongf length = static_cast<uLongf>(output.size());
    compress2(output.data(), &length, input.data(), static_cast<uLong>(size), 6);
  } else if (operation == "uncompress") {
    std::vector<std::uint8_t> output(size);
    uLongf length = static_cast<uLongf>(size);
    uncompress(output.data(), &length, stream.data(), streamLength);
  } else if (operation == "ByteCompress") {
    zuv::ByteArray output;
    control.ByteCompress(input, output);
  } else if (operation == "ByteUncompress") {
    zuv::ByteArray output;
    control.ByteUncompress(*container, output);
  } else {
    return 64;
  }
  std::printf("%ld\n", PeakKilobytes() - before);
  return 0;
}
