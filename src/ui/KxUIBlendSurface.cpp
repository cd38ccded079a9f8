// KxUIBlendSurface: construction and copy of the blend surface facade.
#include "ui/KxUIBlendSurface.h"

#include <new>

#include "surfaces/KxBlendSurface.h"

// Passes the blend surface to the base and keeps a typed pointer to it. Copying duplicates the
// facade, not the surface, and yields null if allocation fails.
KxUIBlendSurface::KxUIBlendSurface(KxBlendSurface* surface) : KxUISurface(surface), m_blendSurface(surface) {}

KxUIBlendSurface::~KxUIBlendSurface() = default;

KxUISurface* KxUIBlendSurface::Copy() const {
  auto* copy = new (std::nothrow) KxUIBlendSurface(m_blendSurface);
  if (copy != nullptr) copy->SetDisplaySurface(DisplaySurface());
  return copy;
}
