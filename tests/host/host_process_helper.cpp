// One process using the engine host, for tests that start many at once: it waits at a
// start gate, prepares the cache with modClass, and compresses "abc" through the engine.
//
// Usage: host_process_helper IMAGE TEMPORARY READY GATE
//   IMAGE      the library file that serves as the engine image
//   TEMPORARY  the temporary folder, or "-" for the system's
//   READY      a descriptor to write one byte to once at the gate
//   GATE       a descriptor to read until end of file before starting
// Exit status 0 when the engine answered, 1 otherwise (the reason on standard error).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/host_environment.h"
#include "host/modClass.h"
#include "platform/resources.h"
#include "zuv/control_error.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class HelperEnvironment : public zuv::host::HostEnvironment {
 public:
  HelperEnvironment(Bytes image, std::string temporary) : image_(std::move(image)), temporary_(std::move(temporary)) {}

  std::optional<Bytes> FindOwnResource(std::uint16_t type, std::uint16_t id) override {
    if (type == platform::kRawDataResource && id == zuv::host::kEngineImageId) return image_;
    return std::nullopt;
  }
  void ShowMessageBox(const std::string&, const std::string& text) override {
    std::fprintf(stderr, "message box: %s\n", text.c_str());
  }
  std::optional<std::string> GetTemporaryFolder(std::uint32_t longest) override {
    if (temporary_ == "-") return HostEnvironment::GetTemporaryFolder(longest);
    return temporary_;
  }

 private:
  Bytes image_;
  std::string temporary_;
};

void WaitAtTheGate(int ready, int gate) {
  const char byte = 1;
  if (write(ready, &byte, 1) != 1) std::exit(1);
  close(ready);
  char ignored;
  while (read(gate, &ignored, 1) > 0) {
  }
}

bool CompressesAbc(zuv::host::modClass& host) {
  Bytes source = {'a', 'b', 'c'};
  Bytes packed(26, 0x20);
  Bytes blanks(4, ' ');
  host.CallWindowLONG("stringcompresslen", 3, 0, 0);
  if (host.CallWindowExt("stringcompress", source, packed, blanks) != 0) return false;
  const Bytes abc = {0x78, 0x9C, 0x4B, 0x4C, 0x4A, 0x06, 0x00, 0x02, 0x4D, 0x01, 0x27};
  return host.CallWindowLONG("stringcompresslen2", 3, 0, 0) == 11 && Bytes(packed.begin(), packed.begin() + 11) == abc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: host_process_helper IMAGE TEMPORARY READY GATE\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  Bytes image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  auto environment = std::make_shared<HelperEnvironment>(std::move(image), argv[2]);
  WaitAtTheGate(std::atoi(argv[3]), std::atoi(argv[4]));
  try {
    zuv::host::modClass host(environment);
    host.Init(false);
    if (host.IsLoaded() && CompressesAbc(host)) return 0;
    std::fprintf(stderr, "the engine did not answer\n");
  } catch (const zuv::ControlError& error) {
    std::fprintf(stderr, "%s\n%s\n", error.what(), error.Reason().c_str());
  }
  return 1;
}
