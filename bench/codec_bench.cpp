// Throughput of the in-memory codec (the checksum's benchmarks are in checksum_bench.cpp).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/codec.h"

namespace {

// Draws sixteen letters, 'a' to 'p', evenly from a fixed seed, so each run measures the same
// bytes. A byte carries four bits of information, so coding the letters alone can halve the size.
std::vector<std::uint8_t> TextLikeBytes(std::size_t size) {
  std::mt19937 random(42);
  std::vector<std::uint8_t> bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>('a' + random() % 16);
  return bytes;
}

void BM_StringCompress(benchmark::State& state) {
  const auto input = TextLikeBytes(static_cast<std::size_t>(state.range(0)));
  // StringCompress gets bare pointers, so the room has to be enough beforehand: 2068 bytes for an
  // input of 1024.
  std::vector<std::uint8_t> output(input.size() * 2 + 20);
  for (auto _ : state) {
    zuv::engine::SetSourceLength(static_cast<std::uint32_t>(input.size()));
    benchmark::DoNotOptimize(zuv::engine::StringCompress(input.data(), output.data()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_StringCompress)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

void BM_StringUncompress(benchmark::State& state) {
  const auto input = TextLikeBytes(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint8_t> packed(input.size() * 2 + 20);
  zuv::engine::SetSourceLength(static_cast<std::uint32_t>(input.size()));
  zuv::engine::StringCompress(input.data(), packed.data());
  // Read straight after the compression, since packed.size() is only the room and not the stream's
  // length.
  const std::uint32_t packedLength = zuv::engine::DestLength();
  std::vector<std::uint8_t> output(input.size());
  for (auto _ : state) {
    // Both lengths are set anew each round, so that no round depends on what the call before left
    // in them.
    zuv::engine::SetSourceLength(packedLength);
    zuv::engine::SetDestLength(static_cast<std::uint32_t>(output.size()));
    benchmark::DoNotOptimize(zuv::engine::StringUncompress(packed.data(), output.data()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_StringUncompress)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

}  // namespace
