// KxUINurbsDataSurface: construction and copy of the NURBS-data surface facade.
#include "ui/KxUINurbsDataSurface.h"

#include <new>

#include "surfaces/KxNurbsDataSurface.h"

// Joins a facade to a NURBS-data surface it does not own; Copy narrows its return type, so callers
// holding this class get the copy without a cast.
KxUINurbsDataSurface::KxUINurbsDataSurface(KxNurbsDataSurface* surface)
    : KxUISurface(surface), m_nurbsDataSurface(surface) {}

KxUINurbsDataSurface::~KxUINurbsDataSurface() = default;

KxUINurbsDataSurface* KxUINurbsDataSurface::Copy() const {
  auto* copy = new (std::nothrow) KxUINurbsDataSurface(m_nurbsDataSurface);
  if (copy != nullptr) copy->SetDisplaySurface(DisplaySurface());
  return copy;
}
