// The host's kernel loader. Delay-loaded kernel instances register here at start-up and unregister
// at unload; on this platform the kernel is linked directly, so the registry only records them.
#pragma once

#include "host/HostExport.h"

class KX_HOST_API KernelLoader {
 public:
  // Records instance (null is ignored, as is a second registration or a full registry).
  static void Register(void* instance);
  // Forgets instance; unknown instances are ignored.
  static void Unregister(void* instance);
  static bool IsRegistered(void* instance);
};
