// What a form and the system ask of the control besides its methods: class and type
// information, the OLE status and fixed extent, drawing, persistence, and the server's
// lifetime (DllCanUnloadNow).
#include <fstream>
#include <iterator>

#include "tests/com/com_client_support.h"

namespace zuv::com_test {
namespace {

using OleTest = ControlTest;

// A container asks these questions to connect event handlers: which interface carries the default
// events, and which coclass this is. The test then goes from the class to its type library.
TEST_F(OleTest, ClassInfoNamesTheClassAndItsEventInterface) {
  Ptr<IProvideClassInfo2> classInfo;
  ASSERT_EQ(control->QueryInterface(IID_IProvideClassInfo2, classInfo.OutVoid()), S_OK);
  GUID events{};
  ASSERT_EQ(classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events), S_OK);
  EXPECT_TRUE(IsEqualIID(events, DIID___ZUVStringCompress));
  Ptr<ITypeInfo> info;
  ASSERT_EQ(classInfo->GetClassInfo(info.Out()), S_OK);
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
  EXPECT_TRUE(IsEqualCLSID(attributes->guid, CLSID_ZUVStringCompress));
  EXPECT_EQ(attributes->typekind, TKIND_COCLASS);
  EXPECT_TRUE(attributes->wTypeFlags & TYPEFLAG_FCONTROL);
  // The structure belongs to the type info that returned it and must go back to that same object,
  // after its last use.
  info->ReleaseTypeAttr(attributes);

  Ptr<ITypeLib> library;
  UINT index = 0;
  ASSERT_EQ(info->GetContainingTypeLib(library.Out(), &index), S_OK);
  TLIBATTR* libraryAttributes = nullptr;
  ASSERT_EQ(library->GetLibAttr(&libraryAttributes), S_OK);
  // Clients refer to a type library by its LIBID and version, so a changed number would break
  // their references. The locale 0x409 is US English.
  EXPECT_EQ(libraryAttributes->wMajorVerNum, 4);
  EXPECT_EQ(libraryAttributes->wMinorVerNum, 0);
  EXPECT_EQ(libraryAttributes->lcid, 0x409u);
  library->ReleaseTLibAttr(libraryAttributes);
  Bstr name;
  // Index -1 asks for the name of the library itself rather than of a type in it. The null
  // pointers decline the other texts.
  ASSERT_EQ(library->GetDocumentation(-1, name.Address(), nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(name.Text(), L"ZUVStringCompress130");
}

// A dual interface has two descriptions. The one GetTypeInfo returns is the dispatch half, hence
// TKIND_DISPATCH together with TYPEFLAG_FDUAL.
TEST_F(OleTest, DispatchTypeInfoIsTheHiddenDualInterface) {
  Ptr<ITypeInfo> info;
  ASSERT_EQ(control->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.Out()), S_OK);
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
  EXPECT_TRUE(IsEqualIID(attributes->guid, IID__ZUVStringCompress));
  EXPECT_TRUE(attributes->wTypeFlags & TYPEFLAG_FDUAL);
  EXPECT_TRUE(attributes->wTypeFlags & TYPEFLAG_FHIDDEN);
  EXPECT_EQ(attributes->typekind, TKIND_DISPATCH);
  info->ReleaseTypeAttr(attributes);

  // Its vtable half: the OLE-automation interface with the six methods.
  HREFTYPE reference = 0;
  // For a dual interface, index -1 does not name a base interface but leads to the other half of
  // the same interface. The parameter is unsigned, hence the cast.
  ASSERT_EQ(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference), S_OK);
  Ptr<ITypeInfo> vtable;
  ASSERT_EQ(info->GetRefTypeInfo(reference, vtable.Out()), S_OK);
  // The pointer is used again for the second type info, which is why the first structure was
  // released beforehand.
  ASSERT_EQ(vtable->GetTypeAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->typekind, TKIND_INTERFACE);
  EXPECT_TRUE(attributes->wTypeFlags & TYPEFLAG_FOLEAUTOMATION);
  // Counts only the methods the interface declares itself; those inherited from IDispatch and
  // IUnknown are not included.
  EXPECT_EQ(attributes->cFuncs, 6);
  vtable->ReleaseTypeAttr(attributes);
}

TEST_F(OleTest, MiscStatusAndTheFixedExtent) {
  Ptr<IOleObject> ole;
  ASSERT_EQ(control->QueryInterface(IID_IOleObject, ole.OutVoid()), S_OK);
  DWORD status = 0;
  ASSERT_EQ(ole->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
  // The whole value is compared, so one status flag more or less fails the test.
  EXPECT_EQ(status, 0x20591u);
  // 560 x 560 twips in HIMETRIC, whatever size the container asks for.
  const SIZEL requests[] = {{2000, 3000}, {1, 1}, {988, 988}};
  // 560 twips are 560 * 2540 / 1440 = 987.8, rounded to 988 HIMETRIC units. The requests are
  // larger, smaller and equal. The loop copies each one because SetExtent takes a pointer to
  // non-const.
  for (SIZEL request : requests) {
    // A size that does not fit is answered with S_OK, not an error; only the extent read back
    // shows that it was not adopted.
    EXPECT_EQ(ole->SetExtent(DVASPECT_CONTENT, &request), S_OK);
    SIZEL extent{};
    ASSERT_EQ(ole->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
    EXPECT_EQ(extent.cx, 988);
    EXPECT_EQ(extent.cy, 988);
  }
  Ptr<IViewObject2> view;
  ASSERT_EQ(control->QueryInterface(IID_IViewObject2, view.OutVoid()), S_OK);
  SIZEL viewExtent{};
  // The view interface must report the same size as IOleObject, since a container may ask either.
  // The -1 stands for the whole object.
  ASSERT_EQ(view->GetExtent(DVASPECT_CONTENT, -1, nullptr, &viewExtent), S_OK);
  EXPECT_EQ(viewExtent.cx, 988);
  EXPECT_EQ(viewExtent.cy, 988);
  CLSID clsid{};
  ASSERT_EQ(ole->GetUserClassID(&clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_ZUVStringCompress));
}

TEST_F(OleTest, DrawPaintsTheIcon) {
  Ptr<IViewObject2> view;
  ASSERT_EQ(control->QueryInterface(IID_IViewObject2, view.OutVoid()), S_OK);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's DC, because a new memory DC holds a monochrome bitmap, and a bitmap
  // compatible with that would lose the icon's colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 32, 32);
  ReleaseDC(nullptr, screen);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  RECT all{0, 0, 32, 32};
  // Black is neither of the two colours checked below, so a Draw that paints nothing cannot pass.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECTL bounds{0, 0, 32, 32};
  EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0), S_OK);
  // The icon's blue ground, left of its letter, and the letter's white top bar.
  EXPECT_EQ(GetPixel(dc, 3, 16), RGB(0x1F, 0x4E, 0xA8));
  EXPECT_EQ(GetPixel(dc, 16, 7), RGB(0xFF, 0xFF, 0xFF));
  // A bitmap cannot be deleted while it is selected into a DC, so the original goes back first.
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST_F(OleTest, NothingToPersist) {
  Ptr<IPersistStreamInit> stream;
  ASSERT_EQ(control->QueryInterface(IID_IPersistStreamInit, stream.OutVoid()), S_OK);
  EXPECT_EQ(stream->InitNew(), S_OK);
  // S_FALSE means unchanged since the last save. It is a success code as well, so the exact value
  // is compared.
  EXPECT_EQ(stream->IsDirty(), S_FALSE);
  CLSID clsid{};
  ASSERT_EQ(stream->GetClassID(&clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_ZUVStringCompress));
  Ptr<IPersistPropertyBag> bag;
  ASSERT_EQ(control->QueryInterface(IID_IPersistPropertyBag, bag.OutVoid()), S_OK);
  EXPECT_EQ(bag->InitNew(), S_OK);
}

TEST_F(OleTest, TheOneConnectionPointAndItsConnectionsAreListed) {
  Ptr<IConnectionPointContainer> container;
  ASSERT_EQ(control->QueryInterface(IID_IConnectionPointContainer, container.OutVoid()), S_OK);
  Ptr<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(points.Out()), S_OK);
  IConnectionPoint* listed[2] = {};
  ULONG fetched = 0;
  // Two are requested where one is expected: S_FALSE with one fetched shows that the list ends
  // there, which a request for one could not show.
  EXPECT_EQ(points->Next(2, listed, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  // Next returned the pointer with a reference of its own. Storing it in the Ptr without another
  // AddRef hands that reference over.
  Ptr<IConnectionPoint> point;
  *point.Out() = listed[0];
  IID iid{};
  ASSERT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_TRUE(IsEqualIID(iid, DIID___ZUVStringCompress));

  RecordingSink first;
  RecordingSink second;
  Connection firstConnection(*control.Get(), first);
  Connection secondConnection(*control.Get(), second);
  // Taken once both sinks are connected but before any enumerator exists, so it includes the
  // connection's own references and nothing from the enumeration.
  const ULONG held = first.References();
  Ptr<IEnumConnections> connections;
  ASSERT_EQ(point->EnumConnections(connections.Out()), S_OK);
  Ptr<IEnumConnections> clone;
  // Cloned before the first Next, so the copy starts at the beginning too. The loop drains the
  // original first, and the clone must still list both connections.
  ASSERT_EQ(connections->Clone(clone.Out()), S_OK);
  for (IEnumConnections* enumerator : {connections.Get(), clone.Get()}) {
    CONNECTDATA data[3] = {};
    fetched = 0;
    EXPECT_EQ(enumerator->Next(3, data, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    // The cookie is what a client passes to Unadvise, so two connections must not share one.
    EXPECT_NE(data[0].dwCookie, data[1].dwCookie);
    // Each pUnk comes with a reference for the caller. Leaving one unreleased would falsify the
    // count compared at the end.
    for (ULONG i = 0; i < fetched; ++i) data[i].pUnk->Release();
  }
  // An enumerator may hold the sinks as long as it lives, so both go before the counts are
  // compared.
  connections.Reset();
  clone.Reset();
  EXPECT_EQ(first.References(), held) << "the enumerators kept references to the sinks";
}

// The image carries the engine DLL of its build byte for byte, the 32 x 32 icon and the
// 16 x 15 toolbox bitmap 30000.
TEST_F(OleTest, ImageCarriesTheEngineAndThePictures) {
  // Finds the DLL only because creating the control has already loaded it. The handle adds no
  // reference and must not be freed.
  HMODULE server = GetModuleHandleW(kServerFileName);
  ASSERT_NE(server, nullptr);
  // Resource type 10 is RT_RCDATA, raw data that the system does not interpret.
  HRSRC found = FindResourceW(server, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(10));
  ASSERT_NE(found, nullptr);
  const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(server, found)));
  const Bytes embedded(data, data + SizeofResource(server, found));
  wchar_t path[MAX_PATH] = {};
  ASSERT_NE(GetModuleFileNameW(server, path, MAX_PATH), 0u);
  std::wstring engine(path);
  // Keeps the folder up to and including the last backslash: C:\\dir\\server.dll becomes
  // C:\\dir\\zuvengine.dll.
  engine = engine.substr(0, engine.find_last_of(L'\\') + 1) + L"zuvengine.dll";
  std::ifstream file(engine.c_str(), std::ios::binary);
  ASSERT_TRUE(file) << "no engine DLL beside the server";
  const Bytes onDisk{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // The sizes are compared separately so that a failure shows two numbers. The contents go through
  // EXPECT_TRUE, which does not print both files.
  EXPECT_EQ(embedded.size(), onDisk.size());
  EXPECT_TRUE(embedded == onDisk) << "the embedded engine differs from the engine DLL";

  // Width and height 0 without LR_DEFAULTSIZE load the bitmap at its stored size, so the
  // dimensions checked below are those of the resource.
  HBITMAP toolbox = static_cast<HBITMAP>(LoadImageW(server, MAKEINTRESOURCEW(30000), IMAGE_BITMAP, 0, 0, 0));
  ASSERT_NE(toolbox, nullptr);
  BITMAP bitmap{};
  GetObjectW(toolbox, sizeof(bitmap), &bitmap);
  EXPECT_EQ(bitmap.bmWidth, 16);
  EXPECT_EQ(bitmap.bmHeight, 15);
  DeleteObject(toolbox);
  HICON icon = static_cast<HICON>(LoadImageW(server, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0));
  EXPECT_NE(icon, nullptr);
  if (icon) DestroyIcon(icon);
}

TEST_F(OleTest, ServerMayUnloadOnlyWhenNoObjectIsLeft) {
  using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();
  HMODULE server = GetModuleHandleW(kServerFileName);
  ASSERT_NE(server, nullptr);
  auto canUnloadNow =
      reinterpret_cast<CanUnloadNow>(reinterpret_cast<void*>(GetProcAddress(server, "DllCanUnloadNow")));
  ASSERT_NE(canUnloadNow, nullptr);

  Ptr<IConnectionPointContainer> container;
  ASSERT_EQ(control->QueryInterface(IID_IConnectionPointContainer, container.OutVoid()), S_OK);
  // The connection point container is another interface of the same object, so the object must
  // live on after control lets go.
  control.Reset();
  EXPECT_EQ(canUnloadNow(), S_FALSE) << "an interface of the object is still held";
  IConnectionPointContainer* last = container.Get();
  // The extra reference keeps the object alive through container.Reset(), leaving one final
  // Release whose return value can be read: 0 means the object is gone.
  last->AddRef();
  container.Reset();
  EXPECT_EQ(last->Release(), 0u);
  EXPECT_EQ(canUnloadNow(), S_OK);
}

}  // namespace
}  // namespace zuv::com_test
