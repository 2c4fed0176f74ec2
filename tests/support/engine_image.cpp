#include "tests/support/engine_image.h"

#include "tests/support/test_files.h"

namespace zuv::testing {

const std::vector<std::uint8_t>& EngineImage() {
  static const std::vector<std::uint8_t> image = ReadFileBytes(ZUV_TEST_ENGINE_FILE);
  return image;
}

}  // namespace zuv::testing
