#include "tests/host/host_test_support.h"

namespace zuv_host_test {

const Bytes& NoInterfaceImage() {
  static const Bytes image = ReadFileBytes(ZUV_TEST_NO_INTERFACE_FILE);
  return image;
}

const Bytes& RecordingEngineImage() {
  static const Bytes image = ReadFileBytes(ZUV_TEST_RECORDING_ENGINE_FILE);
  return image;
}

}  // namespace zuv_host_test
