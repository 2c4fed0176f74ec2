/* A stand-in for the engine library, for the call bridge's tests.
 *
 * interface1 keeps what it receives: the command name with its terminator, the three
 * argument values and the number of calls; the zuv_test_* functions hand them to the test.
 * The command "write" takes its three arguments as buffers: it keeps their first bytes,
 * fills the first a1[0] bytes of a2 with the byte a3[0], then stores 0xA1 in a1[0] and
 * 0xA3 in a3[0], and answers the number of bytes filled. Every other command answers a3.
 * It also keeps the address its call returns to, which tells the module that called it. */
#include <stddef.h>
#include <string.h>

#include "zuv/engine.h"

#if defined(_WIN32)
#define RECORD_EXPORT /* the .def file names the exports */
#else
#define RECORD_EXPORT __attribute__((visibility("default")))
#endif

enum { kNameCapacity = 64 };

static unsigned char g_name[kNameCapacity];
static int32_t g_nameLength;
static intptr_t g_arguments[3];
static int32_t g_firstBytes[3];
static int32_t g_calls;
static void* g_returnAddress;

RECORD_EXPORT int32_t zuv_test_received_name(unsigned char* out, int32_t capacity);
RECORD_EXPORT intptr_t zuv_test_received_argument(int32_t index);
RECORD_EXPORT int32_t zuv_test_received_first_byte(int32_t index);
RECORD_EXPORT int32_t zuv_test_calls(void);
RECORD_EXPORT void* zuv_test_return_address(void);

static void RecordName(const char* name) {
  int32_t length = 0;
  while (length < kNameCapacity) {
    const char c = name[length];
    g_name[length++] = (unsigned char)c;
    if (c == 0) break;
  }
  g_nameLength = length;
}

static int32_t WriteThroughBuffers(unsigned char* count, unsigned char* destination, unsigned char* value) {
  const size_t n = count[0];
  g_firstBytes[0] = count[0];
  g_firstBytes[1] = destination[0];
  g_firstBytes[2] = value[0];
  memset(destination, value[0], n);
  count[0] = 0xA1;
  value[0] = 0xA3;
  return (int32_t)n;
}

ZUV_ENGINE_EXPORT zuv_engine_result ZUV_ENGINE_CALL interface1(const char* name, intptr_t a1, intptr_t a2,
                                                               intptr_t a3) {
  ++g_calls;
  g_returnAddress = __builtin_return_address(0);
  RecordName(name);
  g_arguments[0] = a1;
  g_arguments[1] = a2;
  g_arguments[2] = a3;
  if (strcmp(name, "write") == 0) {
    return WriteThroughBuffers((unsigned char*)a1, (unsigned char*)a2, (unsigned char*)a3);
  }
  return (int32_t)a3;
}

RECORD_EXPORT int32_t zuv_test_received_name(unsigned char* out, int32_t capacity) {
  const int32_t length = g_nameLength < capacity ? g_nameLength : capacity;
  memcpy(out, g_name, (size_t)length);
  return length;
}

RECORD_EXPORT intptr_t zuv_test_received_argument(int32_t index) { return g_arguments[index]; }
RECORD_EXPORT int32_t zuv_test_received_first_byte(int32_t index) { return g_firstBytes[index]; }
RECORD_EXPORT int32_t zuv_test_calls(void) { return g_calls; }
RECORD_EXPORT void* zuv_test_return_address(void) { return g_returnAddress; }
