// What the engine host's tests share: the counted test environment and the folder per
// test (tests/support), and the library files that serve as engine images.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/modClass.h"
#include "tests/support/engine_image.h"
#include "tests/support/engine_unavailable.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_files.h"

namespace zuv_host_test {

using Bytes = std::vector<std::uint8_t>;

using zuv::testing::AbcStream;
using zuv::testing::ExpectEngineUnavailable;
using zuv::testing::FolderEntries;
using zuv::testing::ReadFileBytes;
using zuv::testing::ReasonOfError5001;
using zuv::testing::TestEnvironment;
using zuv::testing::WriteFileBytes;

// The library files the build made: the real engine, a library without interface1, and
// the recording stand-in for the engine.
using zuv::testing::EngineImage;
const Bytes& NoInterfaceImage();
const Bytes& RecordingEngineImage();

// Each test gets a folder of its own (Folder()) to serve as the temporary folder.
class HostTest : public zuv::testing::EnvironmentTest {
 protected:
  HostTest() : EnvironmentTest("zuv-host-test-") {}
};

}  // namespace zuv_host_test
