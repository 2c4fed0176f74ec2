// Peak memory of one operation on 20 MB (or SIZE bytes) of text: the process's high-water
// mark grown by the operation alone, after the input (and, for the uncompress operations,
// its compressed form) is ready. bench/run.sh runs each operation in a process of its own
// and prints the ratios.
//   memory_probe compress2|ByteCompress|uncompress|ByteUncompress [SIZE]
#include <malloc.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "corpus.h"
#include "zuv/ZUVStringCompress.h"

namespace {

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  const std::string operation = argv[1];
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
