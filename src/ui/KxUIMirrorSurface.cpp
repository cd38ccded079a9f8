// KxUIMirrorSurface: construction and copy of the mirror surface's facade.
#include "ui/KxUIMirrorSurface.h"

#include <new>

#include "surfaces/KxMirrorSurface.h"

// Connects a facade to a mirror surface it never deletes; Copy needs a second step for the display
// surface, which the constructor does not receive.
KxUIMirrorSurface::KxUIMirrorSurface(KxMirrorSurface* surface)
    : KxUISurface(surface), m_mirrorSurface(surface) {}

KxUIMirrorSurface::~KxUIMirrorSurface() = default;

KxUISurface* KxUIMirrorSurface::Copy() const {
  auto* copy = new (std::nothrow) KxUIMirrorSurface(m_mirrorSurface);
  if (copy != nullptr) copy->SetDisplaySurface(DisplaySurface());
  return copy;
}
