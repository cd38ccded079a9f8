// KxUIFilletSurface: construction and copy of the fillet surface facade.
#include "ui/KxUIFilletSurface.h"

#include <new>

#include "surfaces/KxFilletSurface.h"

// Ties a facade to a fillet surface without owning it; Copy returns null if allocation fails,
// hence the test before the display surface is set.
KxUIFilletSurface::KxUIFilletSurface(KxFilletSurface* surface)
    : KxUISurface(surface), m_filletSurface(surface) {}

KxUIFilletSurface::~KxUIFilletSurface() = default;

KxUISurface* KxUIFilletSurface::Copy() const {
  auto* copy = new (std::nothrow) KxUIFilletSurface(m_filletSurface);
  if (copy != nullptr) copy->SetDisplaySurface(DisplaySurface());
  return copy;
}
