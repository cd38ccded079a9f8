// KxUI1RailSweepSurface: construction and copy of the one-rail sweep facade.
#include "ui/KxUI1RailSweepSurface.h"

#include <new>

#include "surfaces/Kx1RailSweepSurface.h"

// Ties a facade to one sweep, kept both in the base and as a typed pointer. A copy shares that
// sweep and display surface, or is null when allocation fails.
KxUI1RailSweepSurface::KxUI1RailSweepSurface(Kx1RailSweepSurface* surface)
    : KxUISurface(surface), m_sweep(surface) {}

KxUI1RailSweepSurface::~KxUI1RailSweepSurface() = default;

KxUISurface* KxUI1RailSweepSurface::Copy() const {
  auto* copy = new (std::nothrow) KxUI1RailSweepSurface(m_sweep);
  if (copy != nullptr) copy->SetDisplaySurface(DisplaySurface());
  return copy;
}
