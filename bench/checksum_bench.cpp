// Throughput of the container checksum next to the anchors it is measured against: zlib's
// adler32 and (where the build found it) libdeflate's. Same sizes and bytes for each, so
// run them interleaved with repetitions and compare medians:
//   build/bin/zuv_bench --benchmark_filter=Checksum --benchmark_repetitions=9
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "format/checksum.h"

#ifdef ZUV_BENCH_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace {

// Argument 1 picks the bytes: 0 text-like letters, 1 all 0xFF (the low sum wraps every
// 257 bytes, the most often it can, which is the container checksum's slowest case).
std::vector<std::uint8_t> InputBytes(const benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  if (state.range(1) == 1) return std::vector<std::uint8_t>(size, 0xFF);
  std::mt19937 random(42);
  std::vector<std::uint8_t> bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>('a' + random() % 16);
  return bytes;
}

template <typename Sum>
void RunChecksum(benchmark::State& state, Sum sum) {
  const auto input = InputBytes(state);
  for (auto _ : state) benchmark::DoNotOptimize(sum(input));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Checksum_Zuv(benchmark::State& state) {
  RunChecksum(state, [](const std::vector<std::uint8_t>& input) { return zuv::format::Checksum(input); });
}

void BM_Checksum_ZlibAdler32(benchmark::State& state) {
  RunChecksum(state, [](const std::vector<std::uint8_t>& input) {
    return adler32(adler32(0, nullptr, 0), input.data(), static_cast<uInt>(input.size()));
  });
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  for (const std::int64_t kind : {0, 1}) {
    for (const std::int64_t size : {100, 1 << 10, 64 << 10, 1 << 20, 20 << 20}) benchmark->Args({size, kind});
  }
}

BENCHMARK(BM_Checksum_Zuv)->Apply(Sizes);
BENCHMARK(BM_Checksum_ZlibAdler32)->Apply(Sizes);

#ifdef ZUV_BENCH_LIBDEFLATE
void BM_Checksum_LibdeflateAdler32(benchmark::State& state) {
  RunChecksum(state,
              [](const std::vector<std::uint8_t>& input) { return libdeflate_adler32(1, input.data(), input.size()); });
}
BENCHMARK(BM_Checksum_LibdeflateAdler32)->Apply(Sizes);
#endif

}  // namespace
