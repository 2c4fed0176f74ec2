// The Windows control's byte operations against the zlib linked into the same program, in
// one process: ByteCompress against compress2 (level 6) and ByteUncompress against
// uncompress into a buffer of the known size. The control is called twice over: through
// its COM object's dual-interface vtable with SAFEARRAYs, as a compiled Visual Basic or
// C++ client calls it (the object made from the .ocx's class factory, as an in-process
// server is), and through the C++ interface of zuvstringcompress.dll, which shows what the
// COM layer adds. Built and run under Wine by bench/windows_bench.sh.
//
//   zuv_windows_bench OCX [REPETITIONS [SECONDS]]
// prints a markdown table of ratios of medians (lower is better), then each operation's
// median time per call. The benchmarks run interleaved in a new random order each
// repetition; each measurement repeats its call for at least SECONDS (0.05 unless given).
#include <windows.h>

#include <oleauto.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ZUVStringCompress_h.h"
#include "bench/corpus.h"
#include "zuv/ZUVStringCompress.h"

namespace {

using zuv::bench::CorpusKind;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "zuv_windows_bench: %s\n", why.c_str());
  std::exit(1);
}

// The control's COM object, made by the server's own class factory: no registration.
class ComControl {
 public:
  explicit ComControl(const wchar_t* ocxPath) {
    module_ = LoadLibraryW(ocxPath);
    if (!module_) Fail("cannot load the control");
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    const auto getClassObject =
        reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
    if (!getClassObject) Fail("the control has no DllGetClassObject");
    IClassFactory* factory = nullptr;
    if (FAILED(getClassObject(CLSID_ZUVStringCompress, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
      Fail("no class factory");
    const HRESULT made = factory->CreateInstance(nullptr, IID__ZUVStringCompress, reinterpret_cast<void**>(&control_));
    factory->Release();
    if (FAILED(made)) Fail("the class factory made no control");
  }
  ComControl(const ComControl&) = delete;
  ComControl& operator=(const ComControl&) = delete;
  ~ComControl() { control_->Release(); }  // the module stays loaded until the process ends
  _ZUVStringCompress& operator*() const { return *control_; }

 private:
  HMODULE module_ = nullptr;
  _ZUVStringCompress* control_ = nullptr;
};

SAFEARRAY* ByteVector(const Bytes& bytes) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  if (!array) Fail("SafeArrayCreateVector failed");
  void* data = nullptr;
  SafeArrayAccessData(array, &data);
  std::copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(data));
  SafeArrayUnaccessData(array);
  return array;
}

// Owns a SAFEARRAY for the benchmark's life.
struct SafeArrayHolder {
  explicit SafeArrayHolder(SAFEARRAY* array) : value(array) {}
  SafeArrayHolder(const SafeArrayHolder&) = delete;
  SafeArrayHolder& operator=(const SafeArrayHolder&) = delete;
  ~SafeArrayHolder() { SafeArrayDestroy(value); }
  SAFEARRAY* value;
};

// One call of an operation on one input; the pieces it needs are made once, up front.
using Call = std::function<void()>;

struct Case {
  std::string input;
  std::map<std::string, Call> calls;  // by operation name
};

// A COM byte operation as a client calls it: the input array passed by reference, a fresh
// (NULL) output array that the call fills and the client then frees.
Call ComCall(_ZUVStringCompress& control,
             HRESULT (STDMETHODCALLTYPE _ZUVStringCompress::*method)(SAFEARRAY**, SAFEARRAY**, LONG*),
             SAFEARRAY*& input) {
  return [&control, method, &input] {
    SAFEARRAY* output = nullptr;
    LONG result = -1;
    if (FAILED((control.*method)(&input, &output, &result)) || result != 0) Fail("a COM operation failed");
    SafeArrayDestroy(output);
  };
}

struct Inputs {
  Bytes plain;
  Bytes packed;  // compress2's stream of plain
  zuv::ByteArray container;
  SafeArrayHolder plainArray;
  SafeArrayHolder containerArray;
  Bytes compressed;  // compress2's output room, made once as a caller's would be
};

Case MakeCase(const std::string& name, Inputs& in, _ZUVStringCompress& com, zuv::ZUVStringCompress& control) {
  Case c{name, {}};
  const std::size_t size = in.plain.size();
  in.compressed.resize(compressBound(static_cast<uLong>(size)));
  c.calls["compress2"] = [&in, size] {
    uLongf length = static_cast<uLongf>(in.compressed.size());
    if (compress2(in.compressed.data(), &length, in.plain.data(), static_cast<uLong>(size), 6) != Z_OK)
      Fail("compress2 failed");
  };
  c.calls["uncompress"] = [&in, size] {
    Bytes output(size);  // the caller's buffer of the known size, as the control's
    uLongf length = static_cast<uLongf>(size);
    if (uncompress(output.data(), &length, in.packed.data(), static_cast<uLong>(in.packed.size())) != Z_OK)
      Fail("uncompress failed");
  };
  c.calls["ByteCompress"] = ComCall(com, &_ZUVStringCompress::ByteCompress, in.plainArray.value);
  c.calls["ByteUncompress"] = ComCall(com, &_ZUVStringCompress::ByteUncompress, in.containerArray.value);
  c.calls["cpp_ByteCompress"] = [&in, &control] {
    zuv::ByteArray output;
    if (control.ByteCompress(in.plain, output) != 0) Fail("ByteCompress failed");
  };
  c.calls["cpp_ByteUncompress"] = [&in, &control] {
    zuv::ByteArray output;
    if (control.ByteUncompress(*in.container, output) != 0) Fail("ByteUncompress failed");
  };
  return c;
}

// Seconds per call: the call repeated until at least minimum seconds have passed.
double TimePerCall(const Call& call, double minimum) {
  call();  // warm: the first call of a size allocates what later ones reuse
  std::int64_t calls = 0;
  const Clock::time_point start = Clock::now();
  double elapsed = 0;
  do {
    call();
    ++calls;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < minimum);
  return elapsed / static_cast<double>(calls);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string SizeName(std::size_t size) {
  if (size >= (1u << 20)) return std::to_string(size >> 20) + " MB";
  if (size >= (1u << 10)) return std::to_string(size >> 10) + " KB";
  return std::to_string(size) + " B";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) Fail("usage: zuv_windows_bench OCX [REPETITIONS [SECONDS]]");
  const int repetitions = argc > 2 ? std::atoi(argv[2]) : 7;
  const double minimum = argc > 3 ? std::atof(argv[3]) : 0.05;
  if (repetitions < 1 || minimum <= 0) Fail("repetitions and seconds must be positive");
  std::wstring ocx(argv[1], argv[1] + std::char_traits<char>::length(argv[1]));

  if (FAILED(CoInitialize(nullptr))) Fail("CoInitialize failed");
  {
    ComControl com(ocx.c_str());
    zuv::ZUVStringCompress control;

    struct Input {
      CorpusKind kind;
      std::size_t size;
    };
    const Input inputs[] = {{CorpusKind::Text, 100},     {CorpusKind::Text, 1 << 10}, {CorpusKind::Text, 64 << 10},
                            {CorpusKind::Text, 1 << 20}, {CorpusKind::Text, 8 << 20}, {CorpusKind::Random, 1 << 20}};
    std::vector<std::unique_ptr<Inputs>> held;
    std::vector<Case> cases;
    for (const Input& input : inputs) {
      Bytes plain = zuv::bench::CorpusOf(input.kind, input.size);
      if (plain.size() != input.size) Fail("the corpus is short (run from a folder on the drive that holds /usr)");
      Bytes packed(compressBound(static_cast<uLong>(plain.size())));
      uLongf packedLength = static_cast<uLongf>(packed.size());
      compress2(packed.data(), &packedLength, plain.data(), static_cast<uLong>(plain.size()), 6);
      packed.resize(packedLength);
      zuv::ByteArray container;
      if (control.ByteCompress(plain, container) != 0) Fail("ByteCompress failed");
      SAFEARRAY* plainArray = ByteVector(plain);
      SAFEARRAY* containerArray = ByteVector(*container);
      held.push_back(std::unique_ptr<Inputs>(new Inputs{std::move(plain),
                                                        std::move(packed),
                                                        std::move(container),
                                                        SafeArrayHolder(plainArray),
                                                        SafeArrayHolder(containerArray),
                                                        {}}));
      cases.push_back(MakeCase(std::string(zuv::bench::NameOf(input.kind)) + " " + SizeName(input.size), *held.back(),
                               *com, control));
    }

    // Every (case, operation) measured once a repetition, in a fresh random order.
    std::vector<std::pair<std::size_t, std::string>> order;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      for (const auto& [name, call] : cases[i].calls) order.emplace_back(i, name);
    }
    std::map<std::pair<std::size_t, std::string>, std::vector<double>> times;
    std::mt19937 random(20270105);
    for (int r = 0; r < repetitions; ++r) {
      std::shuffle(order.begin(), order.end(), random);
      for (const auto& key : order) times[key].push_back(TimePerCall(cases[key.first].calls.at(key.second), minimum));
    }
    auto median = [&](std::size_t i, const std::string& name) { return Median(times.at({i, name})); };

    std::printf(
        "| input | ByteCompress / compress2 | ByteUncompress / uncompress | C++ ByteCompress / compress2 "
        "| C++ ByteUncompress / uncompress |\n|---|---|---|---|---|\n");
    for (std::size_t i = 0; i < cases.size(); ++i) {
      std::printf("| %s | %.2f | %.2f | %.2f | %.2f |\n", cases[i].input.c_str(),
                  median(i, "ByteCompress") / median(i, "compress2"),
                  median(i, "ByteUncompress") / median(i, "uncompress"),
                  median(i, "cpp_ByteCompress") / median(i, "compress2"),
                  median(i, "cpp_ByteUncompress") / median(i, "uncompress"));
    }
    std::printf(
        "\n| input | compress2 us | ByteCompress us | C++ ByteCompress us | uncompress us | ByteUncompress us "
        "| C++ ByteUncompress us |\n|---|---|---|---|---|---|---|\n");
    for (std::size_t i = 0; i < cases.size(); ++i) {
      std::printf("| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |\n", cases[i].input.c_str(),
                  median(i, "compress2") * 1e6, median(i, "ByteCompress") * 1e6, median(i, "cpp_ByteCompress") * 1e6,
                  median(i, "uncompress") * 1e6, median(i, "ByteUncompress") * 1e6,
                  median(i, "cpp_ByteUncompress") * 1e6);
    }
  }
  CoUninitialize();
  return 0;
}
