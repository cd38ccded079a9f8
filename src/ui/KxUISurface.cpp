// KxUISurface: construction and copy of the surface facade.
#include "ui/KxUISurface.h"

#include <new>

#include "surfaces/KxSurface.h"

KxUISurface::KxUISurface(KxSurface* surface)
    : KxUIObject(surface), m_surface(surface), m_displaySurface(surface) {}

KxUISurface::~KxUISurface() = default;

KxUISurface* KxUISurface::Copy() const {
  auto* copy = new (std::nothrow) KxUISurface(m_surface);
  if (copy != nullptr) copy->SetDisplaySurface(m_displaySurface);
  return copy;
}
