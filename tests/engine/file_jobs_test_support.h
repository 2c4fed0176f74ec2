// Helpers shared by the file job tests: commands as a host sends them, a fixture with a
// private folder, test data, and an independent gzip encoder and decoder to check the engine with.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "engine/command_table.h"
#include "tests/support/case_name.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/wait_for.h"

namespace zuv::test {

using namespace std::chrono_literals;
using testing::CaseName;
using testing::kWaitLimit;
using testing::WaitFor;

inline std::int32_t Command(const char* name, std::intptr_t a1 = 0, std::intptr_t a2 = 0) {
  return engine::Dispatch(name, a1, a2, 0);
}

inline std::int32_t StartJob(const char* command, const std::string& source, const std::string& dest) {
  return Command(command, reinterpret_cast<std::intptr_t>(source.c_str()),
                 reinterpret_cast<std::intptr_t>(dest.c_str()));
}

// Jobs that end at once are waited for by the thousand: they are polled every millisecond.
inline constexpr std::chrono::milliseconds kJobPollInterval{1};

inline bool WaitUntilIdle() {
  return WaitFor([] { return Command("status") == 0; }, kWaitLimit, kJobPollInterval);
}

// Runs a job to its end and answers its result code (-1 if it never ended).
inline std::int32_t RunJob(const char* command, const std::string& source, const std::string& dest) {
  if (StartJob(command, source, dest) != 0) return -1;
  if (!WaitUntilIdle()) return -1;
  return Command("getintret");
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Lines of words: compresses well, but not to nothing.
inline std::string CompressibleText(std::size_t size) {
  static const char* const kWords[] = {"alpha ", "bravo ", "charlie ", "delta ", "echo\n", "foxtrot ", "golf "};
  std::mt19937 random(7);
  std::string text;
  while (text.size() < size) text += kWords[random() % std::size(kWords)];
  text.resize(size);
  return text;
}

// Bytes that deflate cannot shrink.
inline std::string NoiseBytes(std::size_t size, unsigned seed = 11) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Data deflated by zlib's deflate directly, at level in one step, in the wrapping
// windowBits asks for (15 + 16 a gzip member, -15 raw deflate data).
inline std::string DeflatedBytes(const std::string& data, int windowBits, int level = 6) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A gzip file of data.
inline std::string GzipBytes(const std::string& data, int level = 6) { return DeflatedBytes(data, 15 + 16, level); }

struct Gunzipped {
  std::string data;
  bool complete = false;  // one whole gzip member, trailer checked, and nothing after it
};

inline Gunzipped Gunzip(const std::string& gzip) {
  Gunzipped result;
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return result;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
  stream.avail_in = static_cast<uInt>(gzip.size());
  char chunk[16384];
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    result.data.append(chunk, sizeof chunk - stream.avail_out);
  }
  result.complete = status == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return result;
}

// Equality of two byte strings without printing megabytes when they differ.
inline ::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected; first difference at offset " << at;
}

inline ::testing::AssertionResult IsStrictPrefix(const std::string& part, const std::string& whole) {
  if (part.size() >= whole.size()) {
    return ::testing::AssertionFailure() << part.size() << " bytes of " << whole.size() << ": not partial";
  }
  if (whole.compare(0, part.size(), part) != 0) return ::testing::AssertionFailure() << "not a prefix";
  return ::testing::AssertionSuccess();
}

// Leaves the engine as a test found it: no job running, the default level, one thread.
class JobTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_TRUE(WaitUntilIdle());
    Command("compressionlevel", 6);
    Command("jobthreads", 1);
    Command("jobheadername", 0);
    Command("jobheadertime", 0);
    Command("setfinished", 0);
  }

  // A short name, for the path-length tests.
  testing::TemporaryFolder folder_{"zuv-"};
};

}  // namespace zuv::test
