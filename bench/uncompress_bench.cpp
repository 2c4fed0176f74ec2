// "stringuncompress" side by side with zlib's uncompress and libdeflate's zlib decompressor,
// on the same streams: text (C headers from /usr/include), random bytes, 100-byte inputs,
// and text of 16 KB and 64 KB, on either side of where the engine starts using libdeflate.
// Each benchmark runs several times, interleaved with the others (bench_main.cpp), and the
// ratios of the medians to zlib's are printed at the end.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/codec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The C headers under /usr/include, in path order, repeated up to size bytes.
Bytes HeaderText(std::size_t size) {
  std::vector<std::filesystem::path> headers;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator("/usr/include", error)) {
    if (entry.is_regular_file() && entry.path().extension() == ".h") headers.push_back(entry.path());
  }
  std::sort(headers.begin(), headers.end());
  Bytes text;
  while (text.size() < size && !headers.empty()) {
    for (const auto& header : headers) {
      std::ifstream in(header, std::ios::binary);
      text.insert(text.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (text.size() >= size) break;
    }
  }
  text.resize(size);
  return text;
}

Bytes RandomBytes(std::size_t size) {
  std::mt19937 random(7);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

struct Input {
  Bytes data;
  Bytes stream;  // zlib's compress at the default level
};

const Input& GetInput(const std::string& name) {
  static std::map<std::string, Input> inputs;
  auto found = inputs.find(name);
  if (found != inputs.end()) return found->second;
  Bytes data;
  if (name == "text/1MB")
    data = HeaderText(1 << 20);
  else if (name == "text/20MB")
    data = HeaderText(20 << 20);
  else if (name == "random/1MB")
    data = RandomBytes(1 << 20);
  else if (name == "random/20MB")
    data = RandomBytes(20 << 20);
  else if (name == "text/64KB")
    data = HeaderText(64 << 10);
  else if (name == "text/16KB")
    data = HeaderText(16 << 10);
  else if (name == "text/1KB")
    data = Bytes(GetInput("text/1MB").data.end() - 1024, GetInput("text/1MB").data.end());
  else if (name == "text/100B")
    data = Bytes(GetInput("text/1MB").data.end() - 100, GetInput("text/1MB").data.end());
  else
    data = RandomBytes(100);
  uLongf length = compressBound(static_cast<uLong>(data.size()));
  Bytes stream(length);
  compress(stream.data(), &length, data.data(), static_cast<uLong>(data.size()));
  stream.resize(length);
  return inputs.emplace(name, Input{std::move(data), std::move(stream)}).first->second;
}

using Contender = bool (*)(const Input& input, Bytes& output);

bool Engine(const Input& input, Bytes& output) {
  zuv::engine::SetSourceLength(static_cast<std::uint32_t>(input.stream.size()));
  zuv::engine::SetDestLength(static_cast<std::uint32_t>(output.size()));
  return zuv::engine::StringUncompress(input.stream.data(), output.data()) == Z_OK;
}

bool Zlib(const Input& input, Bytes& output) {
  uLongf length = static_cast<uLongf>(output.size());
  return uncompress(output.data(), &length, input.stream.data(), static_cast<uLong>(input.stream.size())) == Z_OK;
}

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

bool Libdeflate(const Input& input, Bytes& output) {
  static const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
      libdeflate_alloc_decompressor());
  return libdeflate_zlib_decompress(decompressor.get(), input.stream.data(), input.stream.size(), output.data(),
                                    output.size(), nullptr) == LIBDEFLATE_SUCCESS;
}

// What a decompressor made for each call would cost the engine instead of one a thread.
bool LibdeflateNewDecompressor(const Input& input, Bytes& output) {
  const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(libdeflate_alloc_decompressor());
  return libdeflate_zlib_decompress(decompressor.get(), input.stream.data(), input.stream.size(), output.data(),
                                    output.size(), nullptr) == LIBDEFLATE_SUCCESS;
}

void Uncompress(benchmark::State& state, Contender contender, const std::string& inputName) {
  const Input& input = GetInput(inputName);
  Bytes output(input.data.size());
  for (auto _ : state) {
    if (!contender(input, output)) {
      state.SkipWithError("not decompressed");
      break;
    }
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  if (output != input.data) state.SkipWithError("wrong data");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.data.size()));
}

const bool kRegistered = [] {
  struct Named {
    const char* name;
    Contender contender;
  };
  const Named contenders[] = {{"engine", Engine}, {"zlib", Zlib}, {"libdeflate", Libdeflate}};
  for (const char* input : {"text/1MB", "text/20MB", "random/1MB", "random/20MB", "text/100B", "random/100B",
                            "text/1KB", "text/16KB", "text/64KB"}) {
    for (const Named& c : contenders) {
      benchmark::RegisterBenchmark((std::string("Uncompress/") + c.name + "/" + input).c_str(), Uncompress, c.contender,
                                   std::string(input))
          ->Repetitions(9)
          ->ReportAggregatesOnly(true)
          ->MinTime(0.2)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  for (const char* input : {"text/100B", "random/100B"}) {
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
