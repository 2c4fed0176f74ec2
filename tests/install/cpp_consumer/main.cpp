// A program built outside the tree against the installed (or included) component: a round
// trip of "abc" through the C++ control, and the loaded library's version against the
// version of the headers it was built with.
#include <cstdio>
#include <cstring>
#include <string>

#include "zuv/ZUVStringCompress.h"
#include "zuv/version.h"
#include "zuv/zuv.h"

int main() {
  zuv::ZUVStringCompress control;
  std::string container;
  std::string text;
  if (control.StringCompress("abc", container) != 0 || control.StringUncompress(container, text) != 0 ||
      text != "abc") {
    std::fprintf(stderr, "round trip failed: \"%s\"\n", text.c_str());
    return 1;
  }
  if (std::strcmp(zuv_version(), ZUV_VERSION_STRING) != 0) {
    std::fprintf(stderr, "library version %s, headers %s\n", zuv_version(), ZUV_VERSION_STRING);
    return 1;
  }
  std::printf("%s %s\n", text.c_str(), zuv_version());
  return 0;
}
