// Marks the names the control library exports.
//
// On Windows they are exported from zuvstringcompress.dll, whose code is built with
// ZUV_BUILDING_LIBRARY, and imported by the programs that use the DLL. The control's
// static libraries, and the programs and modules that link them, are built with
// ZUV_STATIC_LIBRARY: they neither import nor export the names.
//
// zuvstringcompress.dll carries its own C and C++ runtimes, so a C++ exception cannot
// travel from it into the calling module: a ControlError raised inside the DLL ends a C++
// caller. C++ programs that must survive raised errors on Windows use the C interface
// (zuv.h), which answers them as -1, or link the control's static libraries.
#pragma once

#if defined(_WIN32)
#if defined(ZUV_BUILDING_LIBRARY)
#define ZUV_API __declspec(dllexport)
#elif defined(ZUV_STATIC_LIBRARY)
#define ZUV_API
#else
#define ZUV_API __declspec(dllimport)
#endif
#else
#define ZUV_API __attribute__((visibility("default")))
#endif
