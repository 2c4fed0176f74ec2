// The control's four operations side by side with zlib's one-shot calls on the same
// input: compress2 at level 6 for the compress operations, uncompress (into a buffer of
// the known size) for the uncompress ones. bench/run.sh turns the times into ratios.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/corpus.h"
#include "format/code_page.h"
#include "zuv/ZUVStringCompress.h"
#include "zuv/zuv.h"

namespace {

using zuv::bench::CorpusKind;
using Bytes = std::vector<std::uint8_t>;

constexpr CorpusKind kKinds[] = {CorpusKind::Text, CorpusKind::Binary, CorpusKind::Random, CorpusKind::RepeatedLine};
constexpr std::size_t kSizes[] = {100, 1 << 10, 64 << 10, 1 << 20, 20 << 20};
// Outputs on both sides of glibc's largest dynamic mmap threshold (32 MiB), where each
// call's buffer comes from fresh pages: the uncompress pair alone, on text.
constexpr std::size_t kLargeSizes[] = {24 << 20, 32 << 20, 48 << 20, 64 << 20, 100 << 20};

// One control per thread, as threads that compress side by side each have their own.
zuv::ZUVStringCompress& Control() {
  thread_local zuv::ZUVStringCompress control;
  return control;
}

// Text input whose code-page bytes are the corpus itself, so that the string forms do the
// same compression work as the byte forms and the ratio shows the conversions alone.
std::string TextOf(const Bytes& bytes) { return zuv::format::CodePageToUtf8(bytes); }

void SetBytes(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

void ZlibCompress(benchmark::State& state, CorpusKind kind, std::size_t size) {
  const Bytes input = zuv::bench::CorpusOf(kind, size);
  Bytes output(compressBound(static_cast<uLong>(size)));
  for (auto _ : state) {
    uLongf length = static_cast<uLongf>(output.size());
    benchmark::DoNotOptimize(compress2(output.data(), &length, input.data(), static_cast<uLong>(size), 6));
  }
  SetBytes(state, size);
}

void ByteCompress(benchmark::State& state, CorpusKind kind, std::size_t size) {
  const Bytes input = zuv::bench::CorpusOf(kind, size);
  for (auto _ : state) {
    zuv::ByteArray output;
    benchmark::DoNotOptimize(Control().ByteCompress(input, output));
  }
  SetBytes(state, size);
}

void ZlibUncompress(benchmark::State& state, CorpusKind kind, std::size_t size) {
  const Bytes input = zuv::bench::CorpusOf(kind, size);
  Bytes packed(compressBound(static_cast<uLong>(size)));
  uLongf packedLength = static_cast<uLongf>(packed.size());
  compress2(packed.data(), &packedLength, input.data(), static_cast<uLong>(size), 6);
  for (auto _ : state) {
    Bytes output(size);  // the caller's buffer of the known size, as the control's
    uLongf length = static_cast<uLongf>(size);
    benchmark::DoNotOptimize(uncompress(output.data(), &length, packed.data(), packedLength));
  }
  SetBytes(state, size);
}

void ByteUncompress(benchmark::State& state, CorpusKind kind, std::size_t size) {
  const Bytes input = zuv::bench::CorpusOf(kind, size);
  zuv::ByteArray container;
  Control().ByteCompress(input, container);
  for (auto _ : state) {
    zuv::ByteArray output;
    benchmark::DoNotOptimize(Control().ByteUncompress(*container, output));
  }
  SetBytes(state, size);
}

// The C interface's byte uncompress, whose output stays in the control until the next one.
void CByteUncompress(benchmark::State& state, CorpusKind kind, std::size_t size) {
  const Bytes input = zuv::bench::CorpusOf(kind, size);
  zuv::ByteArray container;
  Control().ByteCompress(input, container);
  const std::unique_ptr<zuv_control, void (*)(zuv_control*)> control(zuv_create(), zuv_destroy);
  for (auto _ : state) {
    benchmark::DoNotOptimize(zuv_byte_uncompress(control.get(), container->data(), container->size()));
  }
  SetBytes(state, size);
}

void StringCompress(benchmark::State& state, CorpusKind kind, std::size_t size) {
  const std::string input = TextOf(zuv::bench::CorpusOf(kind, size));
  for (auto _ : state) {
    zuv::Text output;
    benchmark::DoNotOptimize(Control().StringCompress(input, output));
  }
  SetBytes(state, size);
}

void StringUncompress(benchmark::State& state, CorpusKind kind, std::size_t size) {
  const std::string input = TextOf(zuv::bench::CorpusOf(kind, size));
  zuv::Text container;
  Control().StringCompress(input, container);
  for (auto _ : state) {
    zuv::Text output;
    benchmark::DoNotOptimize(Control().StringUncompress(container, output));
  }
  SetBytes(state, size);
}

// Each benchmark as "operation/kind/size".
void RegisterAll() {
  const struct {
    const char* name;
    void (*run)(benchmark::State&, CorpusKind, std::size_t);
  } operations[] = {{"zlib_compress2", ZlibCompress},         {"ByteCompress", ByteCompress},
                    {"zlib_uncompress", ZlibUncompress},      {"ByteUncompress", ByteUncompress},
                    {"zuv_byte_uncompress", CByteUncompress}, {"StringCompress", StringCompress},
                    {"StringUncompress", StringUncompress}};
  // Eight threads at once, each on its own 1 MB buffer and its own control.
  constexpr std::size_t kThreadedSize = 1 << 20;
  benchmark::RegisterBenchmark("zlib_compress2_threads8/text/1048576", ZlibCompress, CorpusKind::Text, kThreadedSize)
      ->Threads(8)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("ByteCompress_threads8/text/1048576", ByteCompress, CorpusKind::Text, kThreadedSize)
      ->Threads(8)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
  for (const std::size_t size : kLargeSizes) {
    for (const auto& operation : operations) {
      const std::string name = std::string(operation.name) + "/text/" + std::to_string(size);
      if (operation.run != ZlibUncompress && operation.run != ByteUncompress && operation.run != CByteUncompress)
        continue;
      benchmark::RegisterBenchmark(name.c_str(), operation.run, CorpusKind::Text, size)->Unit(benchmark::kMicrosecond);
    }
  }
  for (const CorpusKind kind : kKinds) {
    for (const std::size_t size : kSizes) {
      for (const auto& operation : operations) {
        const std::string name =
            std::string(operation.name) + "/" + zuv::bench::NameOf(kind) + "/" + std::to_string(size);
        benchmark::RegisterBenchmark(name.c_str(), operation.run, kind, size)->Unit(benchmark::kMicrosecond);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
