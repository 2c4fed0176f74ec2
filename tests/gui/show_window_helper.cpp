// Shows windows for the window tests, which drive them from outside:
//   show_window_helper form COUNT     the About form, COUNT times in a row
//   show_window_helper message TEXT   a message box
// A line on standard output tells each time a call has returned.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "control/about_form.h"
#include "platform/message_box.h"
#include "platform/modal_form.h"
#include "zuv/build_settings.h"

// Under LeakSanitizer: the font matching library keeps its caches until the process ends.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

void Report(const char* line) {
  std::puts(line);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string what = argv[1];
  if (what == "form") {
    for (int i = std::atoi(argv[2]); i > 0; --i) {
      platform::ShowModalForm(zuv::control::Form1(zuv::kApplicationTitle, zuv::kWebAddress, zuv::kContactEmail));
      Report("form closed");
    }
    return 0;
  }
  if (what == "message") {
    platform::ShowMessageBox(zuv::kApplicationTitle, argv[2]);
    Report("message closed");
    return 0;
  }
  return 2;
}
