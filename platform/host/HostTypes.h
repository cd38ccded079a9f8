// Basic types, result codes, message codes and constants of the host SDK.
// Everything here is plain values; the classes that use them live in Reference.h, Hold.h, Streams.h.
#pragma once

#include <cstdint>

#include "host/HostExport.h"

using BOOL = int;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

using MessageCode = uint32_t;
// Wide enough for a pointer: library messages carry the address of their payload in it.
using ChangePart = uintptr_t;

enum RefResult : int { HostResultContinue = 1, HostResultStop = 3 };

// IOResultOk is the only success. IOResultEnd answers "no chunk left at this level".
enum IOResult : int { IOResultOk = 0, IOResultError = 1, IOResultEnd = 2 };

// A class identifier: two 32-bit words. Super-class ids are a single 32-bit word.
struct KX_HOST_API HostClassId {
  uint32_t a = 0;
  uint32_t b = 0;
  constexpr HostClassId() = default;
  constexpr HostClassId(uint32_t first, uint32_t second) : a(first), b(second) {}
  constexpr bool operator==(const HostClassId& o) const { return a == o.a && b == o.b; }
  constexpr bool operator!=(const HostClassId& o) const { return !(*this == o); }
  constexpr bool operator<(const HostClassId& o) const { return a < o.a || (a == o.a && b < o.b); }
};

// The only class filter the library passes to NotifyDependents.
constexpr uint32_t HostAnyClass = 0xFFFFFFF0u;
// The part sent with HostSubAnimLayoutMessage.
constexpr ChangePart HostAllParts = 0x800037FFu;

// Host message codes.
constexpr MessageCode HostTargetDeletedMessage = 0x20;
constexpr MessageCode HostChangeMessage = 0x50;
constexpr MessageCode HostMarkDependentsMessage = 0x70;
constexpr MessageCode HostSubAnimLayoutMessage = 0x102;
// Messages defined by plug-ins start here.
constexpr MessageCode HostUserMessageBase = 0x10000;

// Super-class id of every reference target made by a plug-in library.
constexpr uint32_t HostReferenceTargetSuperClass = 16;
