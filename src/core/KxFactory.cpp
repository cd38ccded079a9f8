// Kx::Factory: empty objects by type code, for the client. This switch is the one place where the
// classes the factory makes are listed; each is made through its loading constructor. Loading files
// does not come here: every concrete class registers its own loading constructor with the host's class
// registry beside its class.
#include "core/Kx.h"
#include "core/KxRuntimeTypeable.h"
#include "params/KxNonDependentCV.h"
#include "params/KxNonDependentCVLite.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxOffsetSurface.h"
#include "surfaces/KxWiggleSurface.h"

KxRuntimeTypeable* Kx::Factory(Types code) {
  switch (code) {
    case KxNonDependentCVType:
      return new KxNonDependentCV();
    case KxNonDependentCVLiteType:
      return new KxNonDependentCVLite();
    case KxCVSurfaceType:
      return new KxCVSurface();
    case KxOffsetSurfaceType:
      return new KxOffsetSurface();
    case KxWiggleSurfaceType:
      return new KxWiggleSurface();
    default:
      return nullptr;
  }
}
