// KxUINSidedBlendSurface: construction and copy of the N-sided blend facade.
#include "ui/KxUINSidedBlendSurface.h"

#include <new>

#include "surfaces/KxNSidedBlendSurface.h"

// Pairs a facade with an N-sided blend it does not own; Copy yields null when memory runs out,
// otherwise a facade with the same blend and display surface.
KxUINSidedBlendSurface::KxUINSidedBlendSurface(KxNSidedBlendSurface* surface)
    : KxUISurface(surface), m_blend(surface) {}

KxUINSidedBlendSurface::~KxUINSidedBlendSurface() = default;

KxUISurface* KxUINSidedBlendSurface::Copy() const {
  auto* copy = new (std::nothrow) KxUINSidedBlendSurface(m_blend);
  if (copy != nullptr) copy->SetDisplaySurface(DisplaySurface());
  return copy;
}
