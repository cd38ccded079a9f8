// The host's plug-in entry points of libkx. The library offers the host no plug-in classes: all of its
// work is reached through the exported Kx classes.
#pragma once

#include <cstdint>

#include "core/KxExport.h"

class ClassDesc;

// The host version the library is built for.
constexpr uint32_t kKxLibVersion = 0x3A982800u;

extern "C" {
// The library's description (string 30), in the shared string buffer; null before attach.
KX_API const wchar_t* LibDescription();
// kKxLibVersion.
KX_API uint32_t LibVersion();
// 0: no plug-in classes.
KX_API int LibNumberClasses();
// Null for every i.
KX_API ClassDesc* LibClassDesc(int i);
}
