// Names and numbers of the control's COM identity that the server and its registration share.
// The build reads kProgId and kThreadingModel from here for the side-by-side manifest
// (com/CMakeLists.txt): keep each on one line, as a plain wide string.
#pragma once

#include <windows.h>

#include <oaidl.h>

namespace zuv::com {

inline constexpr wchar_t kProgId[] = L"ZUVStringCompress130.ZUVStringCompress";
inline constexpr wchar_t kClassName[] = L"ZUVStringCompress";
// The class's threading model, as registration and the side-by-side manifest name it.
inline constexpr wchar_t kThreadingModel[] = L"Apartment";
inline constexpr wchar_t kErrorSource[] = L"ZUVStringCompress130.ZUVStringCompress";
inline constexpr wchar_t kTypeLibraryVersion[] = L"4.0";
inline constexpr WORD kTypeLibraryMajor = 4;
inline constexpr WORD kTypeLibraryMinor = 0;
inline constexpr LCID kTypeLibraryLocale = 0x409;
// The platform the type library is built for, and the key below each locale that names
// the server of that platform: a 32-bit and a 64-bit server, registered side by side, each
// have their own.
#ifdef _WIN64
inline constexpr SYSKIND kTypeLibraryPlatform = SYS_WIN64;
inline constexpr wchar_t kTypeLibraryPlatformKey[] = L"win64";
#else
inline constexpr SYSKIND kTypeLibraryPlatform = SYS_WIN32;
inline constexpr wchar_t kTypeLibraryPlatformKey[] = L"win32";
#endif

// OLEMISC_RECOMPOSEONRESIZE | CANTLINKINSIDE | INSIDEOUT | ACTIVATEWHENVISIBLE |
// INVISIBLEATRUNTIME | SETCLIENTSITEFIRST.
inline constexpr DWORD kMiscStatus = 0x20591;

// Resources of the control's image.
inline constexpr WORD kIconId = 1;
inline constexpr WORD kToolboxBitmapId = 30000;

// The control's fixed size: 560 x 560 twips, in HIMETRIC (0.01 mm) units.
inline constexpr LONG kTwipsPerSide = 560;
inline constexpr LONG kHimetricPerSide = 988;

}  // namespace zuv::com
