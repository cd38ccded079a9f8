// KxUIUVLoftSurface: construction and copy of the UV-loft facade.
#include "ui/KxUIUVLoftSurface.h"

#include <new>

#include "surfaces/KxUVLoftSurface.h"

// Copy works in two steps: construction from m_loft resets the display surface to the loft, then
// SetDisplaySurface restores the one in use.
KxUIUVLoftSurface::KxUIUVLoftSurface(KxUVLoftSurface* surface) : KxUISurface(surface), m_loft(surface) {}

KxUIUVLoftSurface::~KxUIUVLoftSurface() = default;

KxUISurface* KxUIUVLoftSurface::Copy() const {
  auto* copy = new (std::nothrow) KxUIUVLoftSurface(m_loft);
  if (copy != nullptr) copy->SetDisplaySurface(DisplaySurface());
  return copy;
}
