// KxUIULoftSurface: construction and copy of the U-loft facade.
#include "ui/KxUIULoftSurface.h"

#include <new>

#include "surfaces/KxULoftSurface.h"

// Keeps the loft under its own type so that Copy can construct the same class, then passes on the
// current display surface.
KxUIULoftSurface::KxUIULoftSurface(KxULoftSurface* surface) : KxUISurface(surface), m_loft(surface) {}

KxUIULoftSurface::~KxUIULoftSurface() = default;

KxUISurface* KxUIULoftSurface::Copy() const {
  auto* copy = new (std::nothrow) KxUIULoftSurface(m_loft);
  if (copy != nullptr) copy->SetDisplaySurface(DisplaySurface());
  return copy;
}
