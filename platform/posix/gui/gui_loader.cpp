#include "platform/posix/gui/gui_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"

namespace platform::gui {
namespace {

constexpr char kLibraryName[] = "libzuvgui.so";
// The installed control library's private folder, below its own.
constexpr char kPrivateFolder[] = "zuvstringcompress";

struct LoadedGui {
  DynamicLibrary library;
  zuv_gui_open_display_fn openDisplay = nullptr;
  GuiFunctions functions{};
};

bool DisplayNamed() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return true;
  }
  return false;
}

std::string ExecutablePath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink adds no terminating null, so the string is built from the returned length.
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// The folder of the file (library or program) that holds this code.
std::string FolderOfThisCode() {
  // Only its address matters: dladdr reports which loaded file contains it.
  static const char marker = 0;
  Dl_info info{};
  std::string file;
  // A name without a slash says nothing about the folder, so the executable's path is used
  // instead.
  if (dladdr(&marker, &info) && info.dli_fname && std::string(info.dli_fname).find('/') != std::string::npos)
    file = info.dli_fname;
  else
    file = ExecutablePath();
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// Beside this code (a build tree), in the private folder below it (installed), then the
// same from a lib folder beside a bin folder, then the loader's search.
std::vector<std::string> LibraryCandidates() {
  std::vector<std::string> candidates;
  const std::string folder = FolderOfThisCode();
  if (!folder.empty()) {
    for (const std::string& libraryFolder : {folder, folder + "/../lib"}) {
      candidates.push_back(libraryFolder + "/" + kLibraryName);
      candidates.push_back(libraryFolder + "/" + kPrivateFolder + "/" + kLibraryName);
    }
  }
  candidates.push_back(kLibraryName);
  return candidates;
}

template <typename Function>
Function Resolve(const DynamicLibrary& library, const char* name) {
  return reinterpret_cast<Function>(library.Symbol(name));
}

// Succeeds only if all four symbols resolve and the version matches exactly. The version is tested
// for null before it is called.
bool Bind(LoadedGui& gui) {
  const auto version = Resolve<zuv_gui_interface_version_fn>(gui.library, "zuv_gui_interface_version");
  gui.openDisplay = Resolve<zuv_gui_open_display_fn>(gui.library, "zuv_gui_open_display");
  gui.functions.showForm = Resolve<zuv_gui_show_form_fn>(gui.library, "zuv_gui_show_form");
  gui.functions.messageBox = Resolve<zuv_gui_message_box_fn>(gui.library, "zuv_gui_message_box");
  return version && version() == ZUV_GUI_INTERFACE_VERSION && gui.openDisplay && gui.functions.showForm &&
         gui.functions.messageBox;
}

void Load(LoadedGui& gui) {
  for (const std::string& candidate : LibraryCandidates()) {
    if (gui.library.Load(candidate.c_str()) && Bind(gui)) return;
    // Unloading a rejected candidate keeps IsLoaded false when none fits, which LoadedLibrary
    // relies on.
    gui.library.Release();
  }
}

// The loaded library, or nullptr when it cannot be loaded; the first call loads it.
const LoadedGui* LoadedLibrary() {
  static std::once_flag once;
  static LoadedGui gui;
  // A completed attempt is final even if it found nothing; later calls do not search again.
  std::call_once(once, [] { Load(gui); });
  return gui.library.IsLoaded() ? &gui : nullptr;
}

// Recursive, because a callback of an open window may enter WithDisplay again on the same thread.
std::recursive_mutex& ToolkitLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace

bool WithDisplay(const std::function<void(const GuiFunctions&)>& use) {
  if (!DisplayNamed()) return false;
  const LoadedGui* gui = LoadedLibrary();
  if (!gui) return false;
  // Held until use returns, so another thread's call waits while a modal window is open.
  const std::lock_guard<std::recursive_mutex> hold(ToolkitLock());
  if (!gui->openDisplay()) return false;
  use(gui->functions);
  return true;
}

}  // namespace platform::gui
