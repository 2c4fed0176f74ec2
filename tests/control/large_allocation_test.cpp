// Declared lengths that no payload of its size can inflate to are not allocated. This
// program refuses every allocation above 256 MiB: an attempt to allocate the declared
// length would end in a caught failure, code 2, instead of the expected 3 or 4.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "format/text_conversion.h"
#include "tests/control/control_test_support.h"

namespace {

constexpr std::size_t kLargestAllocation = std::size_t{256} << 20;

void* Allocate(std::size_t size) {
  if (size > kLargestAllocation) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

using zuv::ByteArray;
using zuv_control_test::AbcStream;
using zuv_control_test::Bytes;
using zuv_control_test::BytesOf;
using zuv_control_test::Container;
using zuv_control_test::OperationsTest;

TEST(LargeAllocation, IsRefusedInThisProgram) {
  EXPECT_THROW(std::vector<std::uint8_t>(kLargestAllocation + 1), std::bad_alloc);
}

using ImpossibleLength = OperationsTest;

TEST_F(ImpossibleLength, IsAnsweredWithoutAllocatingIt) {
  const Bytes abc = AbcStream();
  const Bytes cutShort(abc.begin(), abc.end() - 1);
  const struct {
    Bytes container;
    std::int32_t code;
  } cases[] = {
      {Container("ZUV2000000000,24A0126,", abc), 4},  // inflates, to fewer bytes
      {Container("ZUV2147483647,24A0126,", abc), 4},
      {Container("ZUV300000000,24A0126,", abc), 4},
      {Container("ZUV2000000000,24A0126,", BytesOf("xyz")), 3},  // does not inflate
      {Container("ZUV2000000000,24A0126,", cutShort), 3},
  };
  for (const auto& c : cases) {
    ByteArray bytes = Bytes{1};
    EXPECT_EQ(control_->ByteUncompress(c.container, bytes), c.code);
    EXPECT_EQ(bytes, Bytes{1});
    zuv::Text text = zuv_control_test::T("old");
    EXPECT_EQ(control_->StringUncompress(zuv::format::CodePageToText(c.container), text), c.code);
    EXPECT_EQ(text, zuv::Text());
  }
  // A real length still inflates.
  ByteArray bytes;
  EXPECT_EQ(control_->ByteUncompress(zuv_control_test::AbcContainer(), bytes), 0);
  EXPECT_EQ(bytes, BytesOf("abc"));
}

// A payload of about 1 MB could in principle inflate to a billion bytes, so the declared
// length is reachable: still no buffer of that size is made. The stream inflates in
// growing steps, and a stream that ends early or is cut short answers without one.
TEST_F(ImpossibleLength, ReachableButFalseLengthsAreAnsweredWithoutAllocatingThem) {
  std::mt19937 random(3);
  Bytes data(1 << 20);
  for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
  ByteArray container;
  ASSERT_EQ(control_->ByteCompress(data, container), 0);
  const std::string text(container->begin(), container->end());
  const std::size_t secondComma = text.find(',', text.find(',') + 1);
  const std::string checksum = text.substr(text.find(',') + 1, secondComma - text.find(',') - 1);
  const Bytes payload(container->begin() + static_cast<std::ptrdiff_t>(secondComma) + 1, container->end());
  const Bytes cutShort(payload.begin(), payload.end() - 1000);
  const struct {
    Bytes container;
    std::int32_t code;
  } cases[] = {
      {Container("ZUV1000000000," + checksum + ",", payload), 4},
      {Container("ZUV1000000000," + checksum + ",", cutShort), 3},
      {Container("ZUV1048575," + checksum + ",", payload), 3},  // one byte short of the data
  };
  for (const auto& c : cases) {
    ByteArray bytes = Bytes{1};
    EXPECT_EQ(control_->ByteUncompress(c.container, bytes), c.code);
    EXPECT_EQ(bytes, Bytes{1});
  }
}

// Data far more compressible than the first step assumes still comes back whole.
TEST_F(ImpossibleLength, HighlyCompressibleDataGrowsItsBufferToTheDeclaredLength) {
  const Bytes zeros(40 << 20, 0);
  ByteArray container;
  ASSERT_EQ(control_->ByteCompress(zeros, container), 0);
  ByteArray back;
  EXPECT_EQ(control_->ByteUncompress(*container, back), 0);
  EXPECT_TRUE(back == zeros);
}

}  // namespace
