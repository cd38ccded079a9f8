// The registry behind ZqI::Factory (private to the kernel): each kind's source file registers a maker
// for its kind with a static ZqKindRegistration, so the factory knows every kind without a central list.
#pragma once

#include "kernel/ZqExport.h"

class ZqObject;

using ZqMaker = ZqObject* (*)();

// Registers maker for kind (the first registration of a kind wins). Returns true when it was recorded.
KX_KERNEL_API bool ZqRegisterKind(int kind, ZqMaker maker);
// The maker of a kind, or null.
KX_KERNEL_API ZqMaker ZqFindMaker(int kind);

// Registers at static initialisation: `const ZqKindRegistration kReg(101, [] { ... });` in an anonymous
// namespace of the kind's source file.
struct KX_KERNEL_API ZqKindRegistration {
  ZqKindRegistration(int kind, ZqMaker maker) { ZqRegisterKind(kind, maker); }
};
