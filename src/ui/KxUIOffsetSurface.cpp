// KxUIOffsetSurface: construction and copy of the offset surface's facade.
#include "ui/KxUIOffsetSurface.h"

#include <new>

#include "surfaces/KxOffsetSurface.h"

// Couples a facade to an offset surface owned elsewhere; Copy hands its display surface to the new
// facade, which would otherwise keep the constructor's initial one.
KxUIOffsetSurface::KxUIOffsetSurface(KxOffsetSurface* surface)
    : KxUISurface(surface), m_offsetSurface(surface) {}

KxUIOffsetSurface::~KxUIOffsetSurface() = default;

KxUISurface* KxUIOffsetSurface::Copy() const {
  auto* copy = new (std::nothrow) KxUIOffsetSurface(m_offsetSurface);
  if (copy != nullptr) copy->SetDisplaySurface(DisplaySurface());
  return copy;
}
