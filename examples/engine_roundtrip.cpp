// Loads the engine library, compresses a sample through its codec commands and restores
// it: the shortest complete use of the engine's command interface.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"
#include "zuv/engine.h"

namespace {

const char kSample[] =
    "ZUVStringCompress turns text and bytes into a small self-describing container. "
    "Repetition compresses well: abcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabc.";

// Commands take their arguments as integers, so a buffer is passed as its address and must stay
// alive and unmoved during the call.
std::intptr_t Address(const void* p) { return reinterpret_cast<std::intptr_t>(p); }

}  // namespace

int main(int argc, char** argv) {
  const char* enginePath = argc > 1 ? argv[1] : "libzuvengine.so";
  // Declared at the top of main so that it outlives each call made through the function pointer
  // taken from it.
  platform::DynamicLibrary engine;
  if (!engine.Load(enginePath)) {
    std::fprintf(stderr, "cannot load the engine library %s\n", enginePath);
    return 1;
  }
  auto interface1 = reinterpret_cast<zuv_interface1_fn>(engine.Symbol("interface1"));
  if (!interface1) {
    std::fprintf(stderr, "%s has no interface1\n", enginePath);
    return 1;
  }
  // Every answer is a 32-bit value (64-bit Windows carries it pointer-wide).
  const auto command = [interface1](const char* name, std::intptr_t a1, std::intptr_t a2) {
    return static_cast<std::int32_t>(interface1(name, a1, a2, 0));
  };

  const auto n = static_cast<std::uint32_t>(std::strlen(kSample));
  std::vector<std::uint8_t> packed(2 * n + 20, 0x20);
  // The compress call below carries two addresses and no length, so the input's length goes ahead
  // in a command of its own.
  command("stringcompresslen", n, 0);
  const std::int32_t packStatus = command("stringcompress", Address(kSample), Address(packed.data()));
  // The same query serves both directions, so it is read here, before the restore, to get the
  // packed length.
  const std::int32_t packedLength = command("stringcompresslen2", 0, 0);
  std::printf("compressed %u bytes into %d (zlib status %d)\n", n, packedLength, packStatus);

  std::vector<char> restored(n);
  // The source length is the packed length just reported, not packed.size(), which also counts the
  // unused fill.
  command("sourcelen", packedLength, 0);
  command("destlen", n, 0);
  const std::int32_t unpackStatus = command("stringuncompress", Address(packed.data()), Address(restored.data()));
  const std::int32_t restoredLength = command("stringcompresslen2", 0, 0);
  // The status is tested first, so a failed restore's length is never used to build the string.
  const bool same =
      unpackStatus == 0 && std::string(restored.data(), static_cast<std::size_t>(restoredLength)) == kSample;
  std::printf("restored %d bytes (zlib status %d): %s\n", restoredLength, unpackStatus,
              same ? "identical" : "DIFFERENT");

  char text[256];
  command("getcpuname", Address(text), 0);
  std::printf("processor vendor: %s\n", text);
  // The exit code is 0 only for an identical round trip; a load failure also gives 1.
  return same ? 0 : 1;
}
