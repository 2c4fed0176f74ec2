// The control under load: many threads, each with its own control, while a gzip job runs
// in the engine, every result checked; and many controls made, used and destroyed (the
// sanitizer builds find a leak or a use after free among them).
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/control/system_services_test.h"
#include "tests/support/start_gate.h"
#include "zuv/ZUVStringCompress.h"
#include "zuv/file_job.h"

namespace {

using zuv_control_test::Bytes;

class Load : public zuv_control_test::SystemServicesTest {};

// One operation pair on input of its own; false when any step gives a wrong answer.
bool RoundTripIsExact(zuv::ZUVStringCompress& control, std::mt19937& random) {
  Bytes input(1 + random() % 3000);
  const auto spread = static_cast<unsigned>(1 + random() % 255);  // from one value (compressible) to noise
  for (auto& byte : input) byte = static_cast<std::uint8_t>(random() % spread);
  zuv::ByteArray container;
  zuv::ByteArray back;
  if (control.ByteCompress(input, container) != 0 || control.ByteUncompress(*container, back) != 0) return false;
  if (back != input) return false;
  // A damaged copy must never pass as good data.
  Bytes damaged = *container;
  damaged[damaged.size() - 1 - random() % 4] ^= 0x5A;  // in the stream's own Adler-32
  zuv::ByteArray ignored;
  return control.ByteUncompress(damaged, ignored) != 0;
}

TEST_F(Load, SixteenThreadsOfOperationsBesideAGzipJob) {
  constexpr int kThreads = 16;
  constexpr int kOperations = 2000;
  const std::string source = Folder() + "big.bin";
  {
    std::mt19937 random(7);
    std::ofstream file(source, std::ios::binary);
    for (int i = 0; i < (8 << 20); ++i) file.put(static_cast<char>(random() % 7));
  }
  zuv::FileJob job = zuv::FileJob::Gzip(source, source + ".gz", 9);

  std::atomic<int> wrong{0};
  zuv::testing::StartGate start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      zuv::ZUVStringCompress control;
      std::mt19937 random(static_cast<unsigned>(t));
      start.ArriveAndWait();
      for (int i = 0; i < kOperations; ++i) {
        if (!RoundTripIsExact(control, random)) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(job.Wait(), zuv::JobResult::Done);
}

TEST_F(Load, TenThousandControlsMadeUsedAndDestroyed) {
  std::mt19937 random(11);
  int wrong = 0;
  for (int i = 0; i < 10000; ++i) {
    zuv::ZUVStringCompress control;
    if (!RoundTripIsExact(control, random)) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
