// modClass, the engine host: keeps the engine image in step with a cache file in the
// user's temporary folder, loads that file as a library, resolves "interface1", and calls
// the engine's commands through it (the call bridge).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/host_environment.h"
#include "platform/cache_folder.h"
#include "platform/call_trampoline.h"
#include "platform/dynamic_library.h"
#include "zuv/control_error.h"

namespace zuv::host {

inline constexpr char kMessageLoadFailed[] = "error loading the dll";
inline constexpr char kMessageEntryMissing[] = "error locating the interface1 function ";

// Error 5001, raised when the engine cannot be prepared, with the reason why.
ControlError EngineUnavailableError(std::string reason = {});

class modClass {
 public:
  explicit modClass(std::shared_ptr<HostEnvironment> environment = SystemEnvironment());

  // Makes the engine usable; with fOrceinit false, does nothing once it is. Creates the
  // temporary folder when it is missing, opens the cache folder and file (checked as
  // platform/cache_folder.h says), rewrites the file when it differs from the engine
  // image, and loads the very file it checked. Only a file equal to the image (length and
  // checksum) is loaded: one that differs and cannot be rewritten is reported by the
  // "error loading the dll" box and ControlError 5001. A library that cannot be loaded,
  // or lacks "interface1", is reported by a message box and Init returns normally; any
  // other failure while preparing the cache throws ControlError 5001.
  void Init(bool fOrceinit);
  // Releases the library that a successful Init loaded. Loaded stays set, as in the
  // original host: a released host is not used again, since Deinit runs only when the
  // control ends.
  void Deinit();
  bool IsLoaded() const { return Loaded; }
  // Why the last Init loaded no engine, when it returned without one (after its box).
  const std::string& NotLoadedReason() const { return NotLoadedReason_; }

  std::string GetTempPathString();
  bool CreateNewDirectory(const std::string& NewDirectory);

  // The call bridge. Both answer the engine's result, or 0 after a message box when the
  // engine is not available. CallWindowExt passes copies of the three buffers by address
  // and copies them back after the call, so that what the engine writes reaches the caller
  // whole or, when an exception interrupts, not at all; an empty buffer throws
  // ControlError 9.
  std::int32_t CallWindowLONG(const std::string& string11, std::int32_t string22, std::int32_t string33,
                              std::int32_t string44);
  std::int32_t CallWindowExt(const std::string& string11, std::vector<std::uint8_t>& string22,
                             std::vector<std::uint8_t>& string33, std::vector<std::uint8_t>& string44);

  // The bridge for the control's own working buffers, which no caller sees before the
  // operation ends: their addresses go to the engine as they are, so the engine reads
  // source and writes into destination in place, with no copies. Answers as CallWindowExt;
  // an empty source or destination throws ControlError 9.
  std::int32_t CallWindowDirect(const std::string& string11, std::span<const std::uint8_t> source,
                                std::span<std::uint8_t> destination);

  // CallWindowLONG and CallWindowDirect for the engine's own command names
  // (zuv/engine_commands.h), which are ASCII and so read the same in every code page: the
  // zero-terminated name goes to the engine as it is, without being looked at or converted.
  // The same answers, boxes and error 9.
  // Inline, as every codec operation sends several.
  std::int32_t CallCommand(const char* asciiName, std::int32_t a1, std::int32_t a2, std::int32_t a3) {
    if (!EngineReachable()) return 0;
    return platform::CallEntryPoint(EntryAddress, asciiName, a1, a2, a3);
  }
  std::int32_t CallCommandDirect(const char* asciiName, std::span<const std::uint8_t> source,
                                 std::span<std::uint8_t> destination) {
    if (!EngineReachable()) return 0;
    if (source.empty() || destination.empty()) RefuseEmptyBuffer();
    return CallDirect(asciiName, source, destination);
  }

  static std::int32_t Adler32(std::span<const std::uint8_t> gData);

  const std::string& CachePath() const { return CachePath_; }

 private:
  static constexpr int kLooksAtTheCacheFile = 5;

  void PrepareCacheAndLoad();
  // The cache file, open, holding the image: as found, or rewritten.
  platform::CacheFile CacheFileHoldingTheImage(const platform::CacheFolder& folder, const EngineImage& image);
  // Whether the file has the image's length and checksum; throws when it cannot be read.
  bool Holds(const platform::CacheFile& file, const EngineImage& image);
  [[noreturn]] void FailToFindTheEngine(const std::string& why);
  void LoadCacheFile(const platform::CacheFile& file);
  // Whether the entry can be called; shows why not when it cannot.
  bool EngineReachable() { return (ModuleHandle.IsLoaded() && EntryAddress) || ShowWhyUnreachable(); }
  // Shows why the entry cannot be called; answers false.
  bool ShowWhyUnreachable();
  // Error 9, for a buffer with no first byte to pass.
  [[noreturn]] static void RefuseEmptyBuffer();
  // The entry called on source and destination by address, with the name on the wire.
  std::int32_t CallDirect(const void* name, std::span<const std::uint8_t> source, std::span<std::uint8_t> destination) {
    return platform::CallEntryPoint(EntryAddress, name, reinterpret_cast<std::intptr_t>(source.data()),
                                    reinterpret_cast<std::intptr_t>(destination.data()),
                                    reinterpret_cast<std::intptr_t>(kUnusedArgument));
  }
  // The third argument of the buffer commands, which the engine never reads.
  static constexpr std::uint8_t kUnusedArgument[4] = {' ', ' ', ' ', ' '};
  void ShowMessage(const std::string& text);

  std::shared_ptr<HostEnvironment> environment_;
  bool Loaded = false;
  platform::DynamicLibrary ModuleHandle;
  void* EntryAddress = nullptr;
  std::string CachePath_;
  std::string NotLoadedReason_;
};

}  // namespace zuv::host
