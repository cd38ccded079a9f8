// KxUIMultiTrimmedSurface: construction of the generator-list facade.
#include "ui/KxUIMultiTrimmedSurface.h"

#include <new>

#include "surfaces/KxMultiTrimmedSurface.h"

// Serves a multi-trimmed surface as a plain object facade, not a surface facade, so Copy has no
// display surface to carry over and IconIndex returns the fixed code 44.
KxUIMultiTrimmedSurface::KxUIMultiTrimmedSurface(KxMultiTrimmedSurface* surface)
    : KxUIObject(surface), m_surface(surface) {}

KxUIMultiTrimmedSurface::~KxUIMultiTrimmedSurface() = default;

KxUIMultiTrimmedSurface* KxUIMultiTrimmedSurface::Copy() const {
  return new (std::nothrow) KxUIMultiTrimmedSurface(m_surface);
}

int KxUIMultiTrimmedSurface::IconIndex() { return kKxTrimmedSurfaceIcon; }
