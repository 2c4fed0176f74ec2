/* A C program built outside the tree against the installed component, found through
 * pkg-config: a round trip of "abc" through the C interface, and the loaded library's
 * version against the version of the headers it was built with. */
#include <stdio.h>
#include <string.h>

#include "zuv/version.h"
#include "zuv/zuv.h"

int main(void) {
  zuv_control* control = zuv_create();
  char container[64];
  const uint8_t* output;
  size_t size = 0;
  int ok;
  if (!control) return 1;
  ok = zuv_string_compress(control, "abc", 3) == 0;
  if (ok) {
    output = zuv_output(control, &size);
    ok = size < sizeof container;
    if (ok) memcpy(container, output, size);
  }
  ok = ok && zuv_string_uncompress(control, container, size) == 0;
  if (ok) {
    output = zuv_output(control, &size);
    ok = size == 3 && memcmp(output, "abc", 3) == 0;
  }
  if (!ok) {
    fprintf(stderr, "round trip failed (error %d %s)\n", (int)zuv_error_number(control),
            zuv_error_description(control));
    zuv_destroy(control);
    return 1;
  }
  zuv_destroy(control);
  if (strcmp(zuv_version(), ZUV_VERSION_STRING) != 0) {
    fprintf(stderr, "library version %s, headers %s\n", zuv_version(), ZUV_VERSION_STRING);
    return 1;
  }
  printf("abc %s\n", zuv_version());
  return 0;
}
