// The control without registration: this program's manifest names the control's assembly
// as a dependency, and the assembly's manifest beside the control declares the class, its
// ProgID and its type library. It runs in a prefix where nothing of the control is
// registered (com_registration_free_test.sh).
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "tests/com/com_client_support.h"

namespace zuv::com_test {
namespace {

std::wstring GuidText(REFGUID guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

bool ClassKeyExists(REGSAM view) {
  HKEY key = nullptr;
  const std::wstring path = L"CLSID\\" + GuidText(CLSID_ZUVStringCompress);
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::wstring ContainerOfAbc(_ZUVStringCompress& control) {
  Bstr input(L"abc");
  Bstr output;
  LONG code = -1;
  EXPECT_EQ(control.StringCompress(input.Get(), output.Address(), &code), S_OK);
  EXPECT_EQ(code, 0);
  return output.Text();
}

class RegistrationFreeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(RegistrationFreeTest, TheClassIsInNoRegistryView) {
  EXPECT_FALSE(ClassKeyExists(KEY_WOW64_32KEY));
  EXPECT_FALSE(ClassKeyExists(KEY_WOW64_64KEY));
}

std::wstring ClassOf(_ZUVStringCompress& control) {
  Ptr<IPersistStreamInit> persist;
  CLSID clsid{};
  EXPECT_EQ(control.QueryInterface(IID_IPersistStreamInit, persist.OutVoid()), S_OK);
  if (persist) {
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  }
  return GuidText(clsid);
}

// The ProgID is known only from the assembly's manifest. Within the activation context
// CLSIDFromProgID may answer an alias of the class's CLSID, which CoCreateInstance maps
// back to the class (as CreateObject does).
TEST_F(RegistrationFreeTest, CreatedByProgIdTheControlWorks) {
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(kProgId, &clsid), S_OK);
  Ptr<_ZUVStringCompress> control;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID__ZUVStringCompress, control.OutVoid()), S_OK);
  EXPECT_EQ(ClassOf(*control.Get()), GuidText(CLSID_ZUVStringCompress));
  EXPECT_EQ(ContainerOfAbc(*control.Get()).substr(0, 13), L"ZUV3,24A0126,");
  Ptr<IDispatch> dispatch;
  ASSERT_EQ(control->QueryInterface(IID_IDispatch, dispatch.OutVoid()), S_OK);
  Variant name;
  ASSERT_EQ(InvokeByName(*dispatch.Get(), L"ControlName", {}, name.Address()), S_OK);
  EXPECT_EQ(name.Ref().vt, VT_BSTR);
}

TEST_F(RegistrationFreeTest, CreatedByClassIdTheControlWorks) {
  Ptr<_ZUVStringCompress> byClassId;
  ASSERT_EQ(CoCreateInstance(CLSID_ZUVStringCompress, nullptr, CLSCTX_INPROC_SERVER, IID__ZUVStringCompress,
                             byClassId.OutVoid()),
            S_OK);
  EXPECT_EQ(ContainerOfAbc(*byClassId.Get()).substr(0, 13), L"ZUV3,24A0126,");
}

// What a compiled client or VBA's references ask for: the library by its LIBID and version.
TEST_F(RegistrationFreeTest, TheTypeLibraryIsFoundByItsIdAndVersion) {
  Ptr<ITypeLib> library;
  ASSERT_EQ(LoadRegTypeLib(LIBID_ZUVStringCompress130, 4, 0, LOCALE_NEUTRAL, library.Out()), S_OK);
  Ptr<ITypeInfo> info;
  EXPECT_EQ(library->GetTypeInfoOfGuid(CLSID_ZUVStringCompress, info.Out()), S_OK);
}

// The assembly manifest beside this program, as text.
std::string SideBySideManifest() {
  std::string path(MAX_PATH, '\0');
  path.resize(GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size())));
  path = path.substr(0, path.find_last_of('\\') + 1) + "ZUVStringCompress.sxs.manifest";
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string Attribute(const std::string& text, const std::string& element, const std::string& name) {
  std::smatch match;
  const std::regex pattern("<" + element + "\\s[^>]*\\b" + name + "=\"([^\"]*)\"");
  return std::regex_search(text, match, pattern) ? match[1].str() : std::string("(none)");
}

// Wine does not hold the assembly's architecture against the program's; Windows loads
// the assembly only for a program of that architecture.
TEST_F(RegistrationFreeTest, TheManifestNamesThisBuildsArchitectureAndApartmentThreading) {
  const std::string manifest = SideBySideManifest();
  ASSERT_FALSE(manifest.empty());
  EXPECT_EQ(Attribute(manifest, "assemblyIdentity", "processorArchitecture"), sizeof(void*) == 8 ? "amd64" : "x86");
  EXPECT_EQ(Attribute(manifest, "comClass", "threadingModel"), "Apartment");
}

}  // namespace
}  // namespace zuv::com_test
