// The engine DLL as a host uses it: loaded with LoadLibraryA, its exports resolved with
// GetProcAddress, and interface1 called through the host's trampoline (its own pointer
// type) and, on 32-bit Windows, as a window procedure through CallWindowProcA.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/call_trampoline.h"
#include "platform/dynamic_library.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_for.h"
#include "tests/win32/program_folder.h"
#include "zuv/engine.h"

namespace zuv::win32_test {
namespace {

std::intptr_t Address(const void* p) { return reinterpret_cast<std::intptr_t>(p); }

using zuv::testing::ReadFileBytes;

class EngineDll : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.Load(EnginePath().c_str())) << EnginePath();
    interface1_ = engine_.Symbol("interface1");
    complevel_ = reinterpret_cast<zuv_complevel_fn>(engine_.Symbol("complevel"));
    setfim_ = reinterpret_cast<zuv_setfim_fn>(engine_.Symbol("setfim"));
    ASSERT_NE(interface1_, nullptr);
    ASSERT_NE(complevel_, nullptr);
    ASSERT_NE(setfim_, nullptr);
  }

  std::int32_t Call(const char* name, std::intptr_t a1 = 0, std::intptr_t a2 = 0, std::intptr_t a3 = 0) {
    return platform::CallEntryPoint(interface1_, name, a1, a2, a3);
  }

  // Polls "status" until the job's worker has finished; false when it never does.
  bool JobEnds() {
    return zuv::testing::WaitFor([this] { return Call("status") == 0; });
  }

  platform::DynamicLibrary engine_;
  void* interface1_ = nullptr;
  zuv_complevel_fn complevel_ = nullptr;
  zuv_setfim_fn setfim_ = nullptr;
};

// "abc" compressed and restored by the engine, each command made by call.
template <typename CallFn>
void CompressAndRestoreAbc(CallFn call) {
  const char source[] = "abc";
  std::vector<unsigned char> packed(2 * 3 + 20, 0x20);
  ASSERT_EQ(call("stringcompresslen", 3, 0, 0), 0);
  ASSERT_EQ(call("stringcompress", Address(source), Address(packed.data()), Address("    ")), 0);
  ASSERT_EQ(call("stringcompresslen2", 0, 0, 0), 11);
  EXPECT_EQ(std::vector<unsigned char>(packed.begin(), packed.begin() + 11), zuv::testing::AbcStream());

  char restored[4] = {};
  ASSERT_EQ(call("sourcelen", 11, 0, 0), 0);
  ASSERT_EQ(call("destlen", 3, 0, 0), 0);
  ASSERT_EQ(call("stringuncompress", Address(packed.data()), Address(restored), 0), 0);
  EXPECT_EQ(call("stringcompresslen2", 0, 0, 0), 3);
  EXPECT_STREQ(restored, "abc");
}

TEST_F(EngineDll, CompressesAndRestoresATextThroughTheTrampoline) {
  CompressAndRestoreAbc([this](const char* name, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3) {
    return Call(name, a1, a2, a3);
  });
}

#if !defined(_WIN64)
// The 32-bit entry keeps the window-procedure shape, so a host may reach it through
// CallWindowProcA (the name in the window-handle slot) with the same results, and the
// stack stays balanced over many calls.
TEST_F(EngineDll, AnswersAsAWindowProcedureThroughCallWindowProc) {
  const auto procedure = reinterpret_cast<WNDPROC>(interface1_);
  const auto viaWindowProc = [procedure](const char* name, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3) {
    return static_cast<std::int32_t>(CallWindowProcA(procedure, reinterpret_cast<HWND>(const_cast<char*>(name)),
                                                     static_cast<UINT>(a1), static_cast<WPARAM>(a2),
                                                     static_cast<LPARAM>(a3)));
  };
  CompressAndRestoreAbc(viaWindowProc);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(viaWindowProc("destlen", i, 0, 0), 0);
  EXPECT_EQ(viaWindowProc("stringcompresslen2", 0, 0, 0), 9999);
}
#endif

// interface1's result has LRESULT's width: a caller that declares it pointer-wide reads a
// negative status (here -3, not a zlib stream) as the same negative number.
TEST_F(EngineDll, ResultReadsTheSameAtPointerWidth) {
  using PointerWideEntry = std::intptr_t(ZUV_ENGINE_CALL*)(const char*, std::intptr_t, std::intptr_t, std::intptr_t);
  const auto entry = reinterpret_cast<PointerWideEntry>(interface1_);
  const unsigned char notZlib[] = {0xFF, 0xFF, 0xFF, 0xFF};
  unsigned char restored[8] = {};
  ASSERT_EQ(entry("sourcelen", 4, 0, 0), 0);
  ASSERT_EQ(entry("destlen", 8, 0, 0), 0);
  EXPECT_EQ(entry("stringuncompress", Address(notZlib), Address(restored), 0), -3);
}

#if defined(_WIN64)
// Memory above the first 4 GiB, where an address cut to 32 bits points somewhere else.
class HighMemory {
 public:
  explicit HighMemory(std::size_t size)
      : base_(static_cast<unsigned char*>(
            VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE))) {}
  HighMemory(const HighMemory&) = delete;
  HighMemory& operator=(const HighMemory&) = delete;
  ~HighMemory() {
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
  }
  unsigned char* data() const { return base_; }

 private:
  unsigned char* base_;
};

// The 64-bit engine's slots are pointer-wide: a source and destinations above 4 GiB, in
// every argument that carries an address, arrive whole through the host's trampoline.
TEST_F(EngineDll, AddressesAboveFourGibArriveWhole) {
  const HighMemory memory(3 * 4096);
  ASSERT_NE(memory.data(), nullptr);
  ASSERT_GT(reinterpret_cast<std::uintptr_t>(memory.data()), std::uintptr_t{0xFFFFFFFF});
  unsigned char* const source = memory.data();
  unsigned char* const packed = memory.data() + 4096;
  unsigned char* const restored = memory.data() + 2 * 4096;
  std::memcpy(source, "abc", 4);

  ASSERT_EQ(Call("stringcompresslen", 3), 0);
  ASSERT_EQ(Call("stringcompress", Address(source), Address(packed), Address(source)), 0);
  ASSERT_EQ(Call("stringcompresslen2"), 11);
  EXPECT_EQ(std::vector<unsigned char>(packed, packed + 11), zuv::testing::AbcStream());
  ASSERT_EQ(Call("sourcelen", 11), 0);
  ASSERT_EQ(Call("destlen", 3), 0);
  ASSERT_EQ(Call("stringuncompress", Address(packed), Address(restored)), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(restored), 3), "abc");

  char* const text = reinterpret_cast<char*>(restored);
  ASSERT_EQ(Call("getcpuname", Address(text)), 0);
  EXPECT_EQ(std::strlen(text), 12u) << text;
}
#endif

// The DLL on an x86 processor: CPUID and the time-stamp counter answer, so no text
// is "Unavailable".
TEST_F(EngineDll, AnswersEveryProcessorText) {
  const auto ask = [this](const char* command) {
    char text[256] = {};
    EXPECT_EQ(Call(command, Address(text)), 0) << command;
    return std::string(text);
  };
  const std::string vendor = ask("getcpuname");
  EXPECT_EQ(vendor.size(), 12u) << vendor;
  const std::string brand = ask("getbrandstring");
  EXPECT_FALSE(brand.empty());
  EXPECT_NE(brand, "Unavailable");
  const std::string speed = ask("cpuspeed");
  EXPECT_TRUE(std::regex_match(speed, std::regex("[1-9][0-9]*\\.[0-9]{4} MHz"))) << speed;
}

// complevel and setfim are called directly through their __stdcall pointer types: a
// mismatched calling convention would leave the stack unbalanced and break the caller.
TEST_F(EngineDll, LevelAndFinishedExportsAnswerAsTheirCommands) {
  EXPECT_EQ(complevel_(9), 9);
  EXPECT_EQ(complevel_(10), 10);
  EXPECT_EQ(complevel_(-1), 10);
  EXPECT_EQ(complevel_(6), 6);
  EXPECT_EQ(setfim_(5), 0);
  EXPECT_EQ(Call("getfinished"), 5);
  EXPECT_EQ(setfim_(0), 0);
  EXPECT_EQ(Call("getfinished"), 0);
}

TEST_F(EngineDll, FileJobsCompressAndRestoreAFile) {
  const TemporaryFolder folder;
  const std::string source = folder.File("source.txt");
  const std::string packed = folder.File("source.txt.gz");
  const std::string restored = folder.File("restored.txt");
  {
    std::ofstream out(source, std::ios::binary);
    for (int line = 0; line < 5000; ++line) out << "line " << line << " of a file job under Windows\r\n";
  }

  ASSERT_EQ(Call("compress", Address(source.c_str()), Address(packed.c_str())), 0);
  ASSERT_TRUE(JobEnds());
  EXPECT_EQ(Call("getintret"), 0);
  EXPECT_EQ(Call("getfinished"), 1);
  const std::vector<std::uint8_t> gzip = ReadFileBytes(packed);
  ASSERT_GE(gzip.size(), 2u);
  EXPECT_EQ(gzip[0], 0x1F);
  EXPECT_EQ(gzip[1], 0x8B);

  ASSERT_EQ(Call("uncompress", Address(packed.c_str()), Address(restored.c_str())), 0);
  ASSERT_TRUE(JobEnds());
  EXPECT_EQ(Call("getintret"), 0);
  EXPECT_EQ(Call("readerror"), 0);
  EXPECT_EQ(ReadFileBytes(restored), ReadFileBytes(source));
}

// A host may unload the engine while a job's worker still runs: the worker keeps the DLL
// loaded until it has ended, finishes its file, and the DLL goes only then.
TEST_F(EngineDll, UnloadingDuringAJobWaitsForTheWorker) {
  const TemporaryFolder folder;
  const std::string source = folder.File("large.txt");
  const std::string packed = folder.File("large.txt.gz");
  const std::string restored = folder.File("large.restored");
  {
    std::ofstream out(source, std::ios::binary);
    for (int line = 0; line < 200000; ++line) out << line * 7919 << " is a number in a large file\r\n";
  }
  ASSERT_EQ(Call("compress", Address(source.c_str()), Address(packed.c_str())), 0);
  engine_.Release();

  ASSERT_TRUE(zuv::testing::WaitFor([] { return GetModuleHandleA("zuvengine.dll") == nullptr; }))
      << "the worker never let the engine go";

  ASSERT_NO_FATAL_FAILURE(SetUp());
  ASSERT_EQ(Call("uncompress", Address(packed.c_str()), Address(restored.c_str())), 0);
  ASSERT_TRUE(JobEnds());
  EXPECT_EQ(Call("getintret"), 0);
  EXPECT_EQ(ReadFileBytes(restored), ReadFileBytes(source));
}

}  // namespace
}  // namespace zuv::win32_test
