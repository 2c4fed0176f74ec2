// modClass, the engine host: keeps the engine image in step with a cache file in the
// user's temporary folder, loads that file as a library, resolves "interface1", and calls
// the engine's commands through it (the call bridge).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host_environment.h"
#include "platform/dynamic_library.h"
#include "zuv/control_error.h"

namespace zuv::host {

inline constexpr std::uint16_t kEngineImageId = 1;
inline constexpr char kCacheFolderName[] = "ZUVSoftware";
inline constexpr char kCacheFileName[] = "zuvstring110.zuv";
inline constexpr char kMessageLoadFailed[] = "error loading the dll";
inline constexpr char kMessageEntryMissing[] = "error locating the interface1 function ";

// Error 5001, raised when the engine cannot be prepared.
ControlError EngineUnavailableError();

class modClass {
 public:
  explicit modClass(std::shared_ptr<HostEnvironment> environment = SystemEnvironment());

  // Makes the engine usable; with fOrceinit false, does nothing once it is. A library
  // that cannot be loaded, or lacks "interface1", is reported by a message box and Init
  // returns normally; any failure while preparing the cache throws ControlError 5001.
  void Init(bool fOrceinit);
  // Releases the library that a successful Init loaded. Loaded stays set, as in the
  // original host: a released host is not used again, since Deinit runs only when the
  // control ends.
  void Deinit();
  bool IsLoaded() const { return Loaded; }

  std::string GetTempPathString();
  bool CreateNewDirectory(const std::string& NewDirectory);
  std::int32_t ExtractResAdler32(std::uint16_t ResNumber);
  // Throws when the file cannot be read.
  std::int32_t Adler32file(const std::string& Inputfile);
  void ExtractRes(const std::string& OutFile, std::uint16_t ResNumber);
  void ZUVKill(const std::string& filename);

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

  static std::int32_t Adler32(std::span<const std::uint8_t> gData);

  const std::string& CachePath() const { return CachePath_; }

 private:
  void PrepareCacheAndLoad();
  void RefreshCacheFile();
  void CreateCacheFile();
  void LoadCacheFile();
  bool EngineReachable();
  void ShowMessage(const std::string& text);

  std::shared_ptr<HostEnvironment> environment_;
  bool Loaded = false;
  platform::DynamicLibrary ModuleHandle;
  void* EntryAddress = nullptr;
  std::string CachePath_;
};

}  // namespace zuv::host
