// KxUIExtrudeSurface: construction and copy of the extrude surface's facade.
#include "ui/KxUIExtrudeSurface.h"

#include <new>

#include "surfaces/KxExtrudeSurface.h"

// Binds a facade to an extrude surface it does not own; Copy passes on the display surface
// separately, since the constructor takes only the extrude surface.
KxUIExtrudeSurface::KxUIExtrudeSurface(KxExtrudeSurface* surface)
    : KxUISurface(surface), m_extrudeSurface(surface) {}

KxUIExtrudeSurface::~KxUIExtrudeSurface() = default;

KxUISurface* KxUIExtrudeSurface::Copy() const {
  auto* copy = new (std::nothrow) KxUIExtrudeSurface(m_extrudeSurface);
  if (copy != nullptr) copy->SetDisplaySurface(DisplaySurface());
  return copy;
}
