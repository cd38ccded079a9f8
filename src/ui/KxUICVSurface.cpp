// KxUICVSurface: construction and copy of the CV-surface facade.
#include "ui/KxUICVSurface.h"

#include <new>

#include "surfaces/KxCVSurface.h"

// Holds a typed pointer to the CV surface beside the base's. Copies refer to the same surface and
// display surface; a failed allocation gives null.
KxUICVSurface::KxUICVSurface(KxCVSurface* surface) : KxUISurface(surface), m_cvSurface(surface) {}

KxUICVSurface::~KxUICVSurface() = default;

KxUICVSurface* KxUICVSurface::Copy() const {
  auto* copy = new (std::nothrow) KxUICVSurface(m_cvSurface);
  if (copy != nullptr) copy->SetDisplaySurface(DisplaySurface());
  return copy;
}
