// zuvstringcompress.dll as a Windows program uses it: linked through its import library,
// with the real system services. Each test points TMP and TEMP at a new folder of its
// own, so the cache file the control writes there is the test's alone.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/engine_image.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/test_files.h"
#include "zuv/ZUVStringCompress.h"
#include "zuv/zuv.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::string_literals;

using zuv::testing::ReadFileBytes;

// What GetTempPathA answers now.
std::string SystemTemporaryFolder() {
  char buffer[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathA(MAX_PATH + 1, buffer);
  return std::string(buffer, length);
}

// Resource 10/1 of the control DLL this program has loaded, found as Windows finds it.
Bytes ControlDllResource() {
  const HMODULE dll = GetModuleHandleA("zuvstringcompress.dll");
  if (!dll) return {};
  const HRSRC found = FindResourceA(dll, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(10));
  const HGLOBAL loaded = found ? LoadResource(dll, found) : nullptr;
  const auto* data = static_cast<const std::uint8_t*>(loaded ? LockResource(loaded) : nullptr);
  if (!data) return {};
  return Bytes(data, data + SizeofResource(dll, found));
}

// The bytes as text through the ANSI code page, as Windows converts them.
std::wstring AnsiText(const Bytes& bytes) {
  std::wstring text(bytes.size(), L'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(bytes.data()),
                                    static_cast<int>(bytes.size()), text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(n));
  return text;
}

Bytes ByteRange(int first, int last) {
  Bytes bytes;
  for (int b = first; b <= last; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
  return bytes;
}

// A new folder below the user's temporary folder serves as the temporary folder.
class ControlDll : public zuv::testing::FolderTest {
 protected:
  ControlDll() : FolderTest("zuv-control-dll-"), tmp_("TMP", Folder()), temp_("TEMP", Folder()) {}

 private:
  zuv::testing::ScopedVariable tmp_;
  zuv::testing::ScopedVariable temp_;
};

TEST_F(ControlDll, FirstOperationCachesTheEngineImageItCarries) {
  ASSERT_EQ(SystemTemporaryFolder(), Folder());
  const std::string cacheFolder = Folder() + "ZUVSoftware\\";
  ASSERT_FALSE(std::filesystem::exists(cacheFolder));

  zuv::ZUVStringCompress control;
  std::wstring container;
  ASSERT_EQ(control.StringCompress(L"abc", container), 0);

  ASSERT_TRUE(std::filesystem::is_directory(cacheFolder));
  const Bytes cached = ReadFileBytes(cacheFolder + zuv::testing::kCacheFileName);
  const Bytes resource = ControlDllResource();
  ASSERT_FALSE(resource.empty());
  EXPECT_TRUE(cached == resource) << cached.size() << " cached bytes, " << resource.size() << " in the resource";
  EXPECT_TRUE(cached == zuv::testing::EngineImage());
}

TEST_F(ControlDll, ContainerOfAbcIsTheHeaderThenTheZlibStreamAsText) {
  zuv::ZUVStringCompress control;
  std::wstring container = L"old";
  ASSERT_EQ(control.StringCompress(L"abc", container), 0);
  const std::wstring expected = L"ZUV3,24A0126,x\u0153KLJ\x06\0\x02M\x01'"s;
  EXPECT_EQ(expected.size(), 24u);
  EXPECT_EQ(container, expected);
  std::wstring back;
  ASSERT_EQ(control.StringUncompress(container, back), 0);
  EXPECT_EQ(back, L"abc");
}

// The Wine prefix, like a Western Windows, uses Windows-1252 as its ANSI code page.
TEST_F(ControlDll, HighCharactersRoundTripThroughTheAnsiCodePage) {
  const std::wstring text = AnsiText(ByteRange(0x80, 0xFF));
  ASSERT_EQ(text.size(), 128u);
  if (GetACP() == 1252) {
    EXPECT_EQ(text[0x80 - 0x80], L'\u20AC');
    EXPECT_EQ(text[0x81 - 0x80], L'\u0081');
    EXPECT_EQ(text[0x9C - 0x80], L'\u0153');
    EXPECT_EQ(text[0xFF - 0x80], L'\u00FF');
  }
  zuv::ZUVStringCompress control;
  std::wstring container;
  ASSERT_EQ(control.StringCompress(text, container), 0);
  EXPECT_EQ(container.substr(0, 7), L"ZUV128,");
  std::wstring back;
  ASSERT_EQ(control.StringUncompress(container, back), 0);
  EXPECT_EQ(back, text);

  // The text container is the byte container of the text's code-page bytes.
  zuv::ByteArray byteContainer;
  ASSERT_EQ(control.ByteCompress(ByteRange(0x80, 0xFF), byteContainer), 0);
  EXPECT_EQ(container, AnsiText(*byteContainer));
}

TEST_F(ControlDll, EveryByteValueRoundTrips) {
  const Bytes all = ByteRange(0, 255);
  zuv::ZUVStringCompress control;
  zuv::ByteArray container;
  ASSERT_EQ(control.ByteCompress(all, container), 0);
  zuv::ByteArray back;
  ASSERT_EQ(control.ByteUncompress(container, back), 0);
  EXPECT_EQ(back, all);

  const std::wstring text = AnsiText(all);
  ASSERT_EQ(text.size(), 256u);
  std::wstring textContainer;
  ASSERT_EQ(control.StringCompress(text, textContainer), 0);
  std::wstring textBack;
  ASSERT_EQ(control.StringUncompress(textContainer, textBack), 0);
  EXPECT_EQ(textBack, text);
}

TEST_F(ControlDll, FailuresReportTheirCodeToTheHandler) {
  zuv::ZUVStringCompress control;
  std::vector<std::pair<std::int32_t, std::string>> events;
  control.OnErrorCode(
      [&](std::int32_t& number, std::string& description) { events.emplace_back(number, description); });
  std::wstring text = L"kept";
  EXPECT_EQ(control.StringCompress(L"", text), 1);
  EXPECT_EQ(control.StringUncompress(L"ZUV3", text), 2);
  EXPECT_EQ(text, L"kept");
  const std::vector<std::pair<std::int32_t, std::string>> expected = {{1, "Empty string"},
                                                                      {2, "Invalid compressed string"}};
  EXPECT_EQ(events, expected);
}

// The C interface takes and gives UTF-8 text.
TEST_F(ControlDll, CInterfaceCompressesUtf8Text) {
  zuv_control* control = zuv_create();
  ASSERT_NE(control, nullptr);
  ASSERT_EQ(zuv_string_compress(control, "abc", 3), 0);
  std::size_t size = 0;
  const std::uint8_t* output = zuv_output(control, &size);
  const std::string expected = "ZUV3,24A0126,x\xC5\x93KLJ\x06\0\x02M\x01'"s;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(output), size), expected);
  EXPECT_EQ(zuv_string_uncompress(control, expected.data(), expected.size()), 0);
  output = zuv_output(control, &size);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(output), size), "abc");
  EXPECT_STREQ(zuv_control_name(control), "ZUVStringCompress 1.3");
  zuv_destroy(control);
}

// The build runs this test a second time under a Japanese ANSI code page (932, up to two
// bytes a character); the DLL's errors reach this program through the C interface.
TEST_F(ControlDll, MultiByteCodePageIsRefusedWith5002) {
  CPINFO info{};
  ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
  if (info.MaxCharSize == 1) GTEST_SKIP() << "the ANSI code page " << GetACP() << " is a single-byte one";

  zuv_control* control = zuv_create();
  ASSERT_NE(control, nullptr);
  const std::uint8_t bytes[] = {1, 2, 3};
  const std::int32_t results[] = {zuv_string_compress(control, "abc", 3), zuv_byte_compress(control, bytes, 3),
                                  zuv_string_uncompress(control, "ZUV3", 4), zuv_byte_uncompress(control, bytes, 3)};
  for (const std::int32_t result : results) EXPECT_EQ(result, -1);
  EXPECT_EQ(zuv_error_number(control), 5002);
  EXPECT_STREQ(zuv_error_description(control),
               "The system's ANSI code page is not a single-byte code page; ZUVStringCompress needs one such as "
               "Windows-1252");
  zuv_destroy(control);
  EXPECT_FALSE(std::filesystem::exists(Folder() + "ZUVSoftware"));
}

}  // namespace
