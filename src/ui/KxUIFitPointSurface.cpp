// KxUIFitPointSurface: construction and copy of the fit-point surface facade.
#include "ui/KxUIFitPointSurface.h"

#include <new>

#include "surfaces/KxFitPointSurface.h"

// Links a facade to a fit-point surface, held as a raw pointer that destruction leaves alone;
// copies share that surface and take over the current display surface.
KxUIFitPointSurface::KxUIFitPointSurface(KxFitPointSurface* surface)
    : KxUISurface(surface), m_fitPointSurface(surface) {}

KxUIFitPointSurface::~KxUIFitPointSurface() = default;

KxUISurface* KxUIFitPointSurface::Copy() const {
  auto* copy = new (std::nothrow) KxUIFitPointSurface(m_fitPointSurface);
  if (copy != nullptr) copy->SetDisplaySurface(DisplaySurface());
  return copy;
}
