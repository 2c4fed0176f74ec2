#include "host/modClass.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "format/checksum.h"
#include "format/code_page.h"
#include "platform/cache_folder.h"
#include "platform/call_trampoline.h"
#include "platform/file_system.h"
#include "platform/resources.h"
#include "zuv/build_settings.h"
#include "zuv/control_error.h"
#include "zuv/engine.h"

namespace zuv::host {

// The platform's trampoline calls the entry through a type of its own: it must be the
// engine's.
static_assert(std::is_same_v<platform::EntryPoint, zuv_interface1_fn>);

namespace {

constexpr std::size_t kTempPathBufferSize = 300;
constexpr std::uint32_t kTempPathLengthTold = 255;

// A failure while preparing the engine; Init turns every one into error 5001.
class PreparationFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void FailPreparation(const std::string& why) { throw PreparationFailure(why); }

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The command text and its terminator as single code-page bytes. Every command name is
// ASCII, which reads the same in the code page: it goes as it is, without a conversion.
class CommandNameOnWire {
 public:
  explicit CommandNameOnWire(const std::string& name) : ascii_(IsAscii(name) ? &name : nullptr) {
    if (!ascii_) {
      converted_ = format::Utf8ToCodePage(name);
      converted_.push_back(0);
    }
  }
  const void* data() const { return ascii_ ? static_cast<const void*>(ascii_->c_str()) : converted_.data(); }

 private:
  const std::string* ascii_;
  std::vector<std::uint8_t> converted_;
};

std::intptr_t AddressOf(std::vector<std::uint8_t>& buffer) { return reinterpret_cast<std::intptr_t>(buffer.data()); }

}  // namespace

ControlError EngineUnavailableError(std::string reason) {
  return ControlError(kErrorEngineUnavailable,
                      std::string("Unexpected error , please contact the developer ") + kContactEmail,
                      std::move(reason));
}

modClass::modClass(std::shared_ptr<HostEnvironment> environment) : environment_(std::move(environment)) {}

void modClass::Init(bool fOrceinit) {
  if (!fOrceinit && Loaded) return;
  // Hosts of one process prepare the cache one at a time: a thread could otherwise rename
  // a fresh copy over the cache file while another thread loads that file by its name,
  // which Windows refuses. Other processes are met by the looks again below. Recursive:
  // a message box shown while preparing may run, on the same thread, another control's
  // first operation.
  static std::recursive_mutex preparation;
  const std::lock_guard<std::recursive_mutex> oneAtATime(preparation);
  NotLoadedReason_.clear();
  try {
    PrepareCacheAndLoad();
  } catch (const std::exception& failure) {
    throw EngineUnavailableError(failure.what());
  } catch (...) {
    throw EngineUnavailableError();
  }
}

void modClass::PrepareCacheAndLoad() {
  const std::string temporary = GetTempPathString();
  CachePath_ = temporary + kCacheFolderName + platform::PathSeparator() + kCacheFileName;
  const EngineImage* image = environment_->OwnEngineImage();
  if (!image) FailToFindTheEngine("the control carries no engine image");
  if (!environment_->FolderExists(temporary) && !CreateNewDirectory(temporary)) {
    FailPreparation("cannot create temporary folder " + temporary);
  }
  // The folder and the file hold code this process will run: they are checked as they
  // are opened, and the very file that was checked is the one loaded.
  const platform::CacheFolder folder = environment_->OpenCacheFolder(temporary, kCacheFolderName);
  LoadCacheFile(CacheFileHoldingTheImage(folder, *image));
}

// A rewrite renames a new file over the old one, so the file is never missing for other
// processes. One that fails may have met another process's or thread's rewrite (Windows
// refuses to replace a file in use, and several may be at it at once): the host then looks
// again, a little later, a few times.
platform::CacheFile modClass::CacheFileHoldingTheImage(const platform::CacheFolder& folder, const EngineImage& image) {
  std::string why;
  for (int look = 0; look < kLooksAtTheCacheFile; ++look) {
    std::optional<platform::CacheFile> found = environment_->OpenCacheFile(folder, kCacheFileName);
    if (found && Holds(*found, image)) return std::move(*found);
    try {
      platform::CacheFile written = environment_->ReplaceCacheFile(folder, kCacheFileName, image.bytes);
      if (Holds(written, image)) return written;
      why = "cache file " + written.Path() + " does not hold the engine image after it was written";
    } catch (const platform::CacheError& error) {
      why = error.what();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 << look));
  }
  FailToFindTheEngine(why);
}

// The length first: a file of another length differs whatever it holds, and is rewritten
// without being read (a huge file there would otherwise be read whole into memory).
bool modClass::Holds(const platform::CacheFile& file, const EngineImage& image) {
  if (environment_->CacheFileLength(file) != image.bytes.size()) return false;
  const std::vector<std::uint8_t> cached = environment_->ReadCacheFile(file);
  return cached.size() == image.bytes.size() && Adler32(cached) == image.checksum;
}

// Only a file equal to the image is ever loaded: a cut-short engine crashes the process
// inside the system's loader, and any other library is not the engine.
void modClass::FailToFindTheEngine(const std::string& why) {
  ShowMessage(kMessageLoadFailed);
  FailPreparation(why);
}

void modClass::LoadCacheFile(const platform::CacheFile& file) {
  try {
    ModuleHandle = environment_->LoadCacheFile(file);
  } catch (const platform::CacheError& error) {
    ModuleHandle.Release();  // a failed load leaves no library, not an earlier one
    NotLoadedReason_ = error.what();
    ShowMessage(kMessageLoadFailed);
    return;
  }
  EntryAddress = ModuleHandle.Symbol("interface1");
  if (!EntryAddress) {
    NotLoadedReason_ = "cache file " + file.Path() + " has no interface1 function";
    ShowMessage(kMessageEntryMissing);
    return;
  }
  Loaded = true;
}

void modClass::Deinit() {
  if (Loaded && ModuleHandle.IsLoaded()) ModuleHandle.Release();
}

std::string modClass::GetTempPathString() {
  // When the system tells no folder, the path is the buffer of 300 blanks that it would
  // have filled, as in the original host: a cache folder that cannot be made, and so
  // error 5001, rather than a cache in some folder nobody chose.
  std::string path =
      environment_->GetTemporaryFolder(kTempPathLengthTold).value_or(std::string(kTempPathBufferSize, ' '));
  if (path.back() != platform::PathSeparator()) path += platform::PathSeparator();
  return path;
}

bool modClass::CreateNewDirectory(const std::string& NewDirectory) {
  std::string path = NewDirectory;
  if (path.empty() || path.back() != platform::PathSeparator()) path += platform::PathSeparator();
  // Every level from the root down; levels that exist simply fail.
  for (std::size_t at = path.find(platform::PathSeparator()); at != std::string::npos;
       at = path.find(platform::PathSeparator(), at + 1)) {
    environment_->CreateFolder(path.substr(0, at + 1));
  }
  return environment_->FolderExists(NewDirectory);
}

bool modClass::ShowWhyUnreachable() {
  ShowMessage(ModuleHandle.IsLoaded() ? kMessageEntryMissing : kMessageLoadFailed);
  return false;
}

void modClass::RefuseEmptyBuffer() { throw ControlError(kErrorSubscriptOutOfRange, "Subscript out of range"); }

std::int32_t modClass::CallWindowLONG(const std::string& string11, std::int32_t string22, std::int32_t string33,
                                      std::int32_t string44) {
  if (!EngineReachable()) return 0;
  const CommandNameOnWire name(string11);
  return platform::CallEntryPoint(EntryAddress, name.data(), string22, string33, string44);
}

std::int32_t modClass::CallWindowExt(const std::string& string11, std::vector<std::uint8_t>& string22,
                                     std::vector<std::uint8_t>& string33, std::vector<std::uint8_t>& string44) {
  if (!EngineReachable()) return 0;
  const CommandNameOnWire name(string11);
  std::vector<std::uint8_t> b1 = string22;
  std::vector<std::uint8_t> b2 = string33;
  std::vector<std::uint8_t> b3 = string44;
  // The name always holds its terminator; an empty buffer has no first byte to pass.
  if (b1.empty() || b2.empty() || b3.empty()) RefuseEmptyBuffer();
  const std::int32_t result =
      platform::CallEntryPoint(EntryAddress, name.data(), AddressOf(b1), AddressOf(b2), AddressOf(b3));
  string33 = std::move(b2);
  string44 = std::move(b3);
  string22 = std::move(b1);
  return result;
}

std::int32_t modClass::CallWindowDirect(const std::string& string11, std::span<const std::uint8_t> source,
                                        std::span<std::uint8_t> destination) {
  if (!EngineReachable()) return 0;
  if (source.empty() || destination.empty()) RefuseEmptyBuffer();
  const CommandNameOnWire name(string11);
  return CallDirect(name.data(), source, destination);
}

std::int32_t modClass::Adler32(std::span<const std::uint8_t> gData) { return format::Checksum(gData); }

void modClass::ShowMessage(const std::string& text) { environment_->ShowMessageBox(kApplicationTitle, text); }

}  // namespace zuv::host
