// KxUIRuledSurface: construction and copy of the ruled surface's facade.
#include "ui/KxUIRuledSurface.h"

#include <new>

#include "surfaces/KxRuledSurface.h"

// Sets a facade over a ruled surface; the typed pointer kept beside the base's lets Copy call this
// constructor again without a cast.
KxUIRuledSurface::KxUIRuledSurface(KxRuledSurface* surface) : KxUISurface(surface), m_ruledSurface(surface) {}

KxUIRuledSurface::~KxUIRuledSurface() = default;

KxUISurface* KxUIRuledSurface::Copy() const {
  auto* copy = new (std::nothrow) KxUIRuledSurface(m_ruledSurface);
  if (copy != nullptr) copy->SetDisplaySurface(DisplaySurface());
  return copy;
}
