// Kx::Factory: empty objects by type code, for the client. This switch is the one place where the
// classes the factory makes are listed; each is made through its loading constructor. Loading files
// does not come here: every concrete class registers its own loading constructor with the host's class
// registry beside its class.
#include "core/Kx.h"
#include "core/KxRuntimeTypeable.h"
#include "params/KxNonDependentCV.h"
#include "params/KxNonDependentCVLite.h"
#include "surfaces/KxCVSurface.h"

KxRuntimeTypeable* Kx::Factory(Types code) {
  switch (code) {
    case KxNonDependentCVType:
      return new KxNonDependentCV();
    case KxNonDependentCVLiteType:
      return new KxNonDependentCVLite();
    case KxCVSurfaceType:
      return new KxCVSurface();
    // Made here once their classes exist (each "return new X();", null when the heap is exhausted):
    case KxOffsetSurfaceType:  // KxOffsetSurface
    case KxWiggleSurfaceType:  // KxWiggleSurface
      return nullptr;
    default:
      return nullptr;
  }
}
