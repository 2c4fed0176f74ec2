// The main job on a built-in example: compresses a sample text and a byte sample into
// containers with ZUVStringCompress, shows each container's header and size, and
// restores both.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zuv/ZUVStringCompress.h"

namespace {

// One control object takes a text and then a byte array through the same steps: compress, restore
// from the container just made, compare with the input. The result numbers are only printed; the
// exit code rests on the comparisons, 0 when both match and 1 when either differs. A ControlError
// that reaches main ends the run with 70 instead.
const char kSampleText[] =
    "Grüße from ZUVStringCompress: text and bytes become a small container — "
    "\"ZUV\", the length, a checksum, then the zlib stream. Repeated text packs well: "
    "to be or not to be, to be or not to be, to be or not to be.";

// "ZUV<length>,<checksum>," — everything before the payload.
std::string HeaderOf(const std::vector<std::uint8_t>& container) {
  std::string header;
  int commas = 0;
  // The byte is copied before the test, so the second comma is included and no payload byte
  // reaches the console. For a container starting "ZUV5,1A," the loop stops after those 8 bytes.
  // With fewer than two commas the whole input is returned.
  for (const std::uint8_t byte : container) {
    header += static_cast<char>(byte);
    if (byte == ',' && ++commas == 2) break;
  }
  return header;
}

std::vector<std::uint8_t> ByteSample() {
  std::vector<std::uint8_t> bytes;
  // 16 rounds of 256 values give 4096 bytes, zero among them, so the byte path is tried with every
  // value a byte can hold.
  for (int round = 0; round < 16; ++round) {
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<std::uint8_t>(value));
  }
  return bytes;
}

}  // namespace

int main() {
  try {
    zuv::ZUVStringCompress control;
    // Set before the first compression, so that codes reported from there on are printed too.
    control.OnErrorCode([](std::int32_t& number, std::string& description) {
      std::fprintf(stderr, "ErrorCode %d: %s\n", number, description.c_str());
    });
    std::printf("%s\n", control.ControlName().c_str());

    const std::string text = kSampleText;
    std::string textContainer;
    std::string restoredText;
    const std::int32_t textCompressed = control.StringCompress(text, textContainer);
    const std::int32_t textRestored = control.StringUncompress(textContainer, restoredText);
    // HeaderOf reads bytes, while the text container is a std::string, hence this copy.
    const std::vector<std::uint8_t> textBytes(textContainer.begin(), textContainer.end());
    std::printf("text:  %zu UTF-8 bytes -> container %s... (%zu UTF-8 bytes), result %d; restored %s (result %d)\n",
                text.size(), HeaderOf(textBytes).c_str(), textContainer.size(), textCompressed,
                restoredText == text ? "identical" : "DIFFERENT", textRestored);

    const zuv::ByteArray bytes = ByteSample();
    zuv::ByteArray byteContainer;
    zuv::ByteArray restoredBytes;
    const std::int32_t bytesCompressed = control.ByteCompress(bytes, byteContainer);
    const std::int32_t bytesRestored = control.ByteUncompress(byteContainer, restoredBytes);
    std::printf("bytes: %zu bytes -> container %s... (%zu bytes), result %d; restored %s (result %d)\n", bytes->size(),
                HeaderOf(*byteContainer).c_str(), byteContainer->size(), bytesCompressed,
                restoredBytes == bytes ? "identical" : "DIFFERENT", bytesRestored);
    return restoredText == text && restoredBytes == bytes ? 0 : 1;
  } catch (const zuv::ControlError& error) {
    std::fprintf(stderr, "error %d: %s\n", error.Number(), error.Description().c_str());
    return 70;
  }
}
