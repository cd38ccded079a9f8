// KxUILatheSurface: construction and copy of the lathe surface's facade.
#include "ui/KxUILatheSurface.h"

#include <new>

#include "surfaces/KxLatheSurface.h"

// Attaches a facade to a lathe surface; Copy duplicates the facade only, so both point at one
// lathe surface and one display surface.
KxUILatheSurface::KxUILatheSurface(KxLatheSurface* surface) : KxUISurface(surface), m_latheSurface(surface) {}

KxUILatheSurface::~KxUILatheSurface() = default;

KxUISurface* KxUILatheSurface::Copy() const {
  auto* copy = new (std::nothrow) KxUILatheSurface(m_latheSurface);
  if (copy != nullptr) copy->SetDisplaySurface(DisplaySurface());
  return copy;
}
