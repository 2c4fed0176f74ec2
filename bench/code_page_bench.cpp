// The code-page conversions in each form this processor runs, next to memcpy of the same
// bytes as the anchor: the code-page bytes to UTF-8, the UTF-8 back, and the check of the
// UTF-8. Every benchmark counts the code-page bytes (1 MB), so that their rates compare:
//   build/bin/zuv_bench --benchmark_filter=CodePage --benchmark_repetitions=5
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// Inputs: text (C headers, ASCII), latin1 (random bytes other than 0x80..0x9F: ASCII and
// two-byte characters) and random (random bytes, as compressed containers are).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/corpus.h"
#include "format/code_page_forms.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using zuv::format::code_page_detail::ConversionForm;
constexpr std::size_t kSize = 1 << 20;

Bytes InputOf(const std::string& kind) {
  if (kind == "text") return zuv::bench::CorpusOf(zuv::bench::CorpusKind::Text, kSize);
  std::mt19937 random(7);
  Bytes bytes(kSize);
  for (auto& byte : bytes) {
    do {
      byte = static_cast<std::uint8_t>(random());
    } while (kind == "latin1" && byte >= 0x80 && byte < 0xA0);
  }
  return bytes;
}

std::string Utf8Of(const ConversionForm& form, const Bytes& bytes) {
  std::string text(form.utf8Length(bytes), '\0');
  form.toUtf8(bytes, text.data());
  return text;
}

void Memcpy(benchmark::State& state, const std::string& kind) {
  const Bytes input = InputOf(kind);
  Bytes output(input.size());
  for (auto _ : state) {
    std::memcpy(output.data(), input.data(), input.size());
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

void ToUtf8(benchmark::State& state, const ConversionForm& form, const std::string& kind) {
  const Bytes input = InputOf(kind);
  for (auto _ : state) {
    // As CodePageToUtf8: the length, the string, the conversion.
    std::string text(form.utf8Length(input), '\0');
    form.toUtf8(input, text.data());
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

void ToCodePage(benchmark::State& state, const ConversionForm& form, const std::string& kind) {
  const Bytes input = InputOf(kind);
  const std::string text = Utf8Of(form, input);
  const auto utf8 = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  for (auto _ : state) {
    Bytes bytes(utf8.size());
    bytes.resize(form.toCodePage(utf8, bytes.data()));
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

void FirstInvalid(benchmark::State& state, const ConversionForm& form, const std::string& kind) {
  const Bytes input = InputOf(kind);
  const std::string text = Utf8Of(form, input);
  const auto utf8 = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  for (auto _ : state) benchmark::DoNotOptimize(form.firstInvalid(utf8));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

const bool kRegistered = [] {
  for (const std::string kind : {"text", "latin1", "random"}) {
    benchmark::RegisterBenchmark(("CodePage/memcpy/" + kind).c_str(), Memcpy, kind);
    for (const ConversionForm& form : zuv::format::code_page_detail::AvailableForms()) {
      const std::string suffix = std::string("/") + form.name + "/" + kind;
      benchmark::RegisterBenchmark(("CodePage/ToUtf8" + suffix).c_str(), ToUtf8, form, kind);
      benchmark::RegisterBenchmark(("CodePage/ToCodePage" + suffix).c_str(), ToCodePage, form, kind);
      benchmark::RegisterBenchmark(("CodePage/FirstInvalid" + suffix).c_str(), FirstInvalid, form, kind);
    }
  }
  return true;
}();

}  // namespace
