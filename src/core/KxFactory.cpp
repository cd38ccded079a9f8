// Kx::Factory: empty objects by type code, for the client. This switch is the one place where the
// classes the factory makes are listed; each is made through its loading constructor.
#include "core/Kx.h"
#include "core/KxRuntimeTypeable.h"

KxRuntimeTypeable* Kx::Factory(Types code) {
  switch (code) {
    // Made here once their classes exist (each "return new X();", null when the heap is exhausted):
    case KxNonDependentCVType:      // KxNonDependentCV
    case KxNonDependentCVLiteType:  // KxNonDependentCVLite
    case KxOffsetSurfaceType:       // KxOffsetSurface
    case KxWiggleSurfaceType:       // KxWiggleSurface
    case KxCVSurfaceType:           // KxCVSurface
      return nullptr;
    default:
      return nullptr;
  }
}
