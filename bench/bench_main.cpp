// The benchmarks' main: every benchmark's repetitions run interleaved with the others', and
// after the usual table come the medians of each "Uncompress/<contender>/<input>" as a
// ratio to zlib's on the same input, then to libdeflate's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred) {
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* anchor : {"zlib", "libdeflate"}) PrintRatiosTo(anchor);
  }

 private:
  // The medians of each "Uncompress/<contender>/<input>" over the anchor's on that input.
  void PrintRatiosTo(const std::string& anchor) const {
    const std::string prefix = "Uncompress/";
    std::printf("\nmedian time as a ratio to %s on the same input\n", anchor.c_str());
    for (const auto& [name, time] : medians_) {
      if (name.rfind(prefix, 0) != 0) continue;
      const std::size_t slash = name.find('/', prefix.size());
      const std::string contender = name.substr(prefix.size(), slash - prefix.size());
      const std::string input = name.substr(slash + 1);
      const auto base = medians_.find(prefix + anchor + "/" + input);
      if (contender == anchor || base == medians_.end() || base->second <= 0) continue;
      std::printf("  %-24s %-24s %.2f\n", input.c_str(), contender.c_str(), time / base->second);
    }
  }

  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  // Interleaving comes first, so that a flag given on the command line wins.
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> arguments(argv, argv + argc);
  arguments.insert(arguments.begin() + 1, interleave.data());
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
