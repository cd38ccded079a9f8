// KxUI2RailSweepSurface: construction and copy of the two-rail sweep facade.
#include "ui/KxUI2RailSweepSurface.h"

#include <new>

#include "surfaces/Kx2RailSweepSurface.h"

// Binds the facade to a two-rail sweep it does not delete. Copy makes another facade of the same
// sweep, carries the display surface over and returns null without memory.
KxUI2RailSweepSurface::KxUI2RailSweepSurface(Kx2RailSweepSurface* surface)
    : KxUISurface(surface), m_sweep(surface) {}

KxUI2RailSweepSurface::~KxUI2RailSweepSurface() = default;

KxUISurface* KxUI2RailSweepSurface::Copy() const {
  auto* copy = new (std::nothrow) KxUI2RailSweepSurface(m_sweep);
  if (copy != nullptr) copy->SetDisplaySurface(DisplaySurface());
  return copy;
}
