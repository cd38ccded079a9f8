// KxUICapSurface: construction and copy of the cap surface facade.
#include "ui/KxUICapSurface.h"

#include <new>

#include "surfaces/KxCapSurface.h"

KxUICapSurface::KxUICapSurface(KxCapSurface* surface) : KxUISurface(surface), m_capSurface(surface) {}

KxUICapSurface::~KxUICapSurface() = default;

KxUISurface* KxUICapSurface::Copy() const {
  auto* copy = new (std::nothrow) KxUICapSurface(m_capSurface);
  if (copy != nullptr) copy->SetDisplaySurface(DisplaySurface());
  return copy;
}
