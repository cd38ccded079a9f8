// KxUITrimmedSurface: construction and copy.
#include "ui/KxUITrimmedSurface.h"

#include <new>

// Needs no field of its own: Copy rebuilds the facade from the base's Surface() and then its
// DisplaySurface(), or returns null if allocation fails.
KxUITrimmedSurface::KxUITrimmedSurface(KxSurface* surface) : KxUISurface(surface) {}

KxUITrimmedSurface::~KxUITrimmedSurface() = default;

KxUITrimmedSurface* KxUITrimmedSurface::Copy() const {
  auto* copy = new (std::nothrow) KxUITrimmedSurface(Surface());
  if (copy != nullptr) copy->SetDisplaySurface(DisplaySurface());
  return copy;
}
