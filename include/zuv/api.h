// Marks the names the control library exports.
#pragma once

#if defined(_WIN32)
#define ZUV_API
#else
#define ZUV_API __attribute__((visibility("default")))
#endif
