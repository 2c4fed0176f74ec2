// The control made in this thread's apartment and used from another one through a proxy,
// as a compiled client on another thread uses it: the dual interface's typed vtable,
// BSTR and SAFEARRAY** arguments marshalled by the type library. The owner's thread runs
// a message loop meanwhile, which delivers the calls to the control.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "tests/com/com_client_support.h"

namespace zuv::com_test {
namespace {

constexpr std::chrono::seconds kCallLimit{30};

struct ApartmentCase {
  const char* name;
  DWORD model;  // of the calling thread
  friend void PrintTo(const ApartmentCase& tested, std::ostream* out) { *out << tested.name; }
};

// What the calling thread met, read by the test once that thread has ended (it is set
// last).
struct CallerResults {
  HRESULT unmarshal = E_FAIL;
  bool gotAProxy = false;
  HRESULT compress = E_FAIL, uncompress = E_FAIL, emptyCompress = E_FAIL;
  LONG compressCode = -1, uncompressCode = -1, emptyCode = -1;
  std::wstring container, text;
  HRESULT byteCompress = E_FAIL, byteUncompress = E_FAIL;
  LONG byteCompressCode = -1, byteUncompressCode = -1;
  std::optional<Bytes> byteContainer, bytes;
  std::atomic<bool> done{false};
};

bool StartsWith(const Bytes& bytes, const Bytes& start) {
  return bytes.size() >= start.size() && std::equal(start.begin(), start.end(), bytes.begin());
}

void CallThroughTheProxy(_ZUVStringCompress& proxy, CallerResults& out) {
  Bstr input(L"abc");
  Bstr container;
  out.compress = proxy.StringCompress(input.Get(), container.Address(), &out.compressCode);
  out.container = container.Text();
  Bstr text;
  out.uncompress = proxy.StringUncompress(container.Get(), text.Address(), &out.uncompressCode);
  out.text = text.Text();
  Bstr empty(L"");
  Bstr untouched;
  out.emptyCompress = proxy.StringCompress(empty.Get(), untouched.Address(), &out.emptyCode);

  ByteSafeArray bytesIn(AsciiBytes("bytes across apartments"));
  ByteSafeArray packed;
  out.byteCompress = proxy.ByteCompress(bytesIn.Address(), packed.Address(), &out.byteCompressCode);
  out.byteContainer = packed.Content();
  ByteSafeArray bytesOut;
  out.byteUncompress = proxy.ByteUncompress(packed.Address(), bytesOut.Address(), &out.byteUncompressCode);
  out.bytes = bytesOut.Content();
}

// The calling thread: its own apartment, the proxy from the stream, the calls.
void Caller(DWORD model, IStream* stream, const _ZUVStringCompress* original, CallerResults& out) {
  if (FAILED(CoInitializeEx(nullptr, model))) return;
  {
    Ptr<_ZUVStringCompress> proxy;
    out.unmarshal = CoGetInterfaceAndReleaseStream(stream, IID__ZUVStringCompress, proxy.OutVoid());
    if (proxy) {
      out.gotAProxy = proxy.Get() != original;
      CallThroughTheProxy(*proxy.Get(), out);
    }
  }
  CoUninitialize();
}

// Runs the owner's message loop until done is set or the limit has passed.
bool PumpMessagesUntil(const std::atomic<bool>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kCallLimit;
  while (!done) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

class OtherApartment : public ControlTest, public testing::WithParamInterface<ApartmentCase> {};

TEST_P(OtherApartment, CallsTheTypedMethodsThroughAProxy) {
  IStream* stream = nullptr;
  ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID__ZUVStringCompress, control.Get(), &stream), S_OK);
  // Shared with the calling thread, which may outlive the test should a call never return.
  const auto shared = std::make_shared<CallerResults>();
  std::thread caller([shared, stream, original = control.Get(), model = GetParam().model] {
    Caller(model, stream, original, *shared);
    shared->done = true;
  });
  if (!PumpMessagesUntil(shared->done)) {
    caller.detach();
    FAIL() << "the calls from the other apartment did not finish";
  }
  caller.join();
  const CallerResults& results = *shared;

  ASSERT_EQ(results.unmarshal, S_OK) << "no proxy for _ZUVStringCompress in the other apartment";
  EXPECT_TRUE(results.gotAProxy);
  EXPECT_EQ(results.compress, S_OK);
  EXPECT_EQ(results.compressCode, 0);
  EXPECT_EQ(results.container.substr(0, 13), L"ZUV3,24A0126,");
  EXPECT_EQ(results.uncompress, S_OK);
  EXPECT_EQ(results.uncompressCode, 0);
  EXPECT_EQ(results.text, L"abc");
  EXPECT_EQ(results.emptyCompress, S_OK);
  EXPECT_EQ(results.emptyCode, 1);

  EXPECT_EQ(results.byteCompress, S_OK);
  EXPECT_EQ(results.byteCompressCode, 0);
  ASSERT_TRUE(results.byteContainer.has_value()) << "no byte container came back";
  EXPECT_TRUE(StartsWith(*results.byteContainer, AsciiBytes("ZUV23,")));
  EXPECT_EQ(results.byteUncompress, S_OK);
  EXPECT_EQ(results.byteUncompressCode, 0);
  EXPECT_EQ(results.bytes, AsciiBytes("bytes across apartments"));
}

INSTANTIATE_TEST_SUITE_P(Com, OtherApartment,
                         testing::Values(ApartmentCase{"SecondSingleThreaded", COINIT_APARTMENTTHREADED},
                                         ApartmentCase{"MultiThreaded", COINIT_MULTITHREADED}),
                         [](const testing::TestParamInfo<ApartmentCase>& tested) {
                           return std::string(tested.param.name);
                         });

}  // namespace
}  // namespace zuv::com_test
