// "stringuncompress" side by side with zlib's uncompress and libdeflate's zlib decompressor,
// on the same streams: text (C headers from /usr/include) from 100 bytes to 20 MB, random
// bytes, a word list, and 20 MB of the system's documentation and of its programs
// (bench/corpus.h). Each benchmark runs several times, interleaved with the others
// (bench_main.cpp), and the ratios of the medians to zlib's and to libdeflate's are printed
// at the end.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/corpus.h"
#include "engine/codec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One input in both forms: the stream is what the contenders read, and the data gives the output's
// size and the bytes to check it against.
struct Input {
  Bytes data;
  Bytes stream;  // zlib's compress at the default level
};

// Makes an input on first use and keeps it. The reference stays valid while others are added,
// because a std::map doesn't move its elements. There is no lock, so calls must come from one
// thread at a time.
const Input& GetInput(const std::string& name) {
  static std::map<std::string, Input> inputs;
  auto found = inputs.find(name);
  if (found != inputs.end()) return found->second;
  using zuv::bench::CorpusKind;
  using zuv::bench::CorpusOf;
  const std::map<std::string, std::pair<CorpusKind, std::size_t>> corpora = {
      {"text/16KB", {CorpusKind::Text, 16 << 10}},
      {"text/64KB", {CorpusKind::Text, 64 << 10}},
      {"text/1MB", {CorpusKind::Text, 1 << 20}},
      {"text/20MB", {CorpusKind::Text, 20 << 20}},
      {"random/1MB", {CorpusKind::Random, 1 << 20}},
      {"random/20MB", {CorpusKind::Random, 20 << 20}},
      {"words/1MB", {CorpusKind::WordList, 1 << 20}},
      {"documentation/20MB", {CorpusKind::Documentation, 20 << 20}},
      {"programs/20MB", {CorpusKind::Programs, 20 << 20}},
  };
  Bytes data;
  // The two smallest texts are the tail of the 1 MB one, which the nested call makes and stores
  // first. Any name not listed, "random/100B" among them, ends up as 100 random bytes, so a
  // misspelled name does too.
  if (const auto corpus = corpora.find(name); corpus != corpora.end())
    data = CorpusOf(corpus->second.first, corpus->second.second);
  else if (name == "text/1KB")
    data = Bytes(GetInput("text/1MB").data.end() - 1024, GetInput("text/1MB").data.end());
  else if (name == "text/100B")
    data = Bytes(GetInput("text/1MB").data.end() - 100, GetInput("text/1MB").data.end());
  else
    data = CorpusOf(CorpusKind::Random, 100);
  // On the way in length is the room in the stream, on the way out the bytes written, hence the
  // resize after the call.
  uLongf length = compressBound(static_cast<uLong>(data.size()));
  Bytes stream(length);
  compress(stream.data(), &length, data.data(), static_cast<uLong>(data.size()));
  stream.resize(length);
  return inputs.emplace(name, Input{std::move(data), std::move(stream)}).first->second;
}

using Contender = bool (*)(const Input& input, Bytes& output);

// The engine takes its lengths through setters, so both must be set before each call.
bool Engine(const Input& input, Bytes& output) {
  zuv::engine::SetSourceLength(static_cast<std::uint32_t>(input.stream.size()));
  zuv::engine::SetDestLength(static_cast<std::uint32_t>(output.size()));
  return zuv::engine::StringUncompress(input.stream.data(), output.data()) == Z_OK;
}

// zlib sets up and frees its inflate state inside each call, a cost that weighs most on the
// smallest inputs.
bool Zlib(const Input& input, Bytes& output) {
  uLongf length = static_cast<uLongf>(output.size());
  return uncompress(output.data(), &length, input.stream.data(), static_cast<uLong>(input.stream.size())) == Z_OK;
}

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

bool Libdeflate(const Input& input, Bytes& output) {
  // Made on the first call and reused by all later ones, so its allocation hardly shows in the
  // times. A decompressor serves one call at a time, so this contender can't run on several
  // threads.
  static const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
      libdeflate_alloc_decompressor());
  // With a null pointer for the actual length, libdeflate reports success only if the output is
  // filled exactly.
  return libdeflate_zlib_decompress(decompressor.get(), input.stream.data(), input.stream.size(), output.data(),
                                    output.size(), nullptr) == LIBDEFLATE_SUCCESS;
}

// What a decompressor made for each call would cost the engine instead of one a thread.
bool LibdeflateNewDecompressor(const Input& input, Bytes& output) {
  const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(libdeflate_alloc_decompressor());
  return libdeflate_zlib_decompress(decompressor.get(), input.stream.data(), input.stream.size(), output.data(),
                                    output.size(), nullptr) == LIBDEFLATE_SUCCESS;
}

// The input and the output buffer are prepared before the loop and stay out of the times; every
// round writes into the same buffer.
void Uncompress(benchmark::State& state, Contender contender, const std::string& inputName) {
  const Input& input = GetInput(inputName);
  Bytes output(input.data.size());
  for (auto _ : state) {
    if (!contender(input, output)) {
      state.SkipWithError("not decompressed");
      // SkipWithError doesn't leave the loop by itself.
      break;
    }
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  // Checked once after the timing, so the comparison costs the contenders nothing.
  if (output != input.data) state.SkipWithError("wrong data");
  // Counts the uncompressed bytes, so rates compare across contenders however small the stream is.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.data.size()));
}

// Registers during static initialization, before main runs the benchmarks; the constant only gives
// the lambda a place to run.
const bool kRegistered = [] {
  struct Named {
    const char* name;
    Contender contender;
  };
  const Named contenders[] = {{"engine", Engine}, {"zlib", Zlib}, {"libdeflate", Libdeflate}};
  for (const char* input : {"text/1MB", "text/20MB", "random/1MB", "random/20MB", "text/100B", "random/100B",
                            "text/1KB", "text/16KB", "text/64KB", "words/1MB", "documentation/20MB", "programs/20MB"}) {
    for (const Named& c : contenders) {
      // RatioReporter splits this name at the first slash after the prefix:
      // "Uncompress/engine/text/1MB" gives "engine" and "text/1MB". A contender's name must
      // therefore hold no slash, while an input's may. The repetitions produce the median
      // aggregate that the reporter reads.
      benchmark::RegisterBenchmark((std::string("Uncompress/") + c.name + "/" + input).c_str(), Uncompress, c.contender,
                                   std::string(input))
          ->Repetitions(9)
          ->ReportAggregatesOnly(true)
          ->MinTime(0.2)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  for (const char* input : {"text/100B", "random/100B"}) {
    // Only at 100 bytes, where the allocation is a large share of a call. The input names match
    // those above, so the ratio to libdeflate shows what a new decompressor adds.
    benchmark::RegisterBenchmark((std::string("Uncompress/libdeflate_new_decompressor/") + input).c_str(), Uncompress,
                                 LibdeflateNewDecompressor, std::string(input))
        ->Repetitions(9)
        ->ReportAggregatesOnly(true)
        ->MinTime(0.2)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
