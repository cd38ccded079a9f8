// KxUITransformSurface: construction and copy of the transform surface's facade.
#include "ui/KxUITransformSurface.h"

#include <new>

#include "surfaces/KxTransformSurface.h"

// Adds a typed surface pointer to the surface facade, and overrides Copy so that a copy keeps this
// class and its icon code.
KxUITransformSurface::KxUITransformSurface(KxTransformSurface* surface)
    : KxUISurface(surface), m_transformSurface(surface) {}

KxUITransformSurface::~KxUITransformSurface() = default;

KxUISurface* KxUITransformSurface::Copy() const {
  auto* copy = new (std::nothrow) KxUITransformSurface(m_transformSurface);
  // A null copy is returned as it is.
  if (copy != nullptr) copy->SetDisplaySurface(DisplaySurface());
  return copy;
}
