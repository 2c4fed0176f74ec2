// The engine library the build made, as bytes: what the control carries as its engine
// image and the engine host writes into the cache file. For suites that link
// zuv_test_engine_image.
#pragma once

#include <cstdint>
#include <vector>

namespace zuv::testing {

// The built engine file's bytes, read once (a failed gtest expectation when it cannot be).
const std::vector<std::uint8_t>& EngineImage();

// The name of the cache file the engine host writes the image into: a 64-bit Windows
// engine has its own, beside the 32-bit one's.
#if defined(_WIN64)
inline constexpr char kCacheFileName[] = "zuvstring110-x64.zuv";
#else
inline constexpr char kCacheFileName[] = "zuvstring110.zuv";
#endif

}  // namespace zuv::testing
