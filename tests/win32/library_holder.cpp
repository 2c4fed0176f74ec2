// A second process that keeps a library loaded, for the engine host's tests of a cache
// file in use elsewhere:
//   library_holder.exe PATH READY RELEASE
// loads PATH, signals the inherited event READY (a handle value), and keeps the library
// until the inherited event RELEASE is signalled or a minute has passed. Exits with 0,
// or 1 when the library could not be loaded.
#include <windows.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr DWORD kLongestHoldMilliseconds = 60000;

HANDLE HandleFromArgument(const char* text) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::strtoul(text, nullptr, 10)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const HMODULE library = LoadLibraryA(argv[1]);
  if (!library) return 1;
  SetEvent(HandleFromArgument(argv[2]));
  WaitForSingleObject(HandleFromArgument(argv[3]), kLongestHoldMilliseconds);
  FreeLibrary(library);
  return 0;
}
