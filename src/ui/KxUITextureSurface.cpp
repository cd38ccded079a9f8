// KxUITextureSurface: construction, copy, icon and bitmaps of the facade.
#include "ui/KxUITextureSurface.h"

#include <new>

// Shows an object with a fixed icon code and the default bitmap pair; the constructor hands the
// object to the base, and Copy gets it back through Object().
KxUITextureSurface::KxUITextureSurface(KxObject* object) : KxUIObject(object) {}

KxUITextureSurface::~KxUITextureSurface() = default;

KxUITextureSurface* KxUITextureSurface::Copy() const {
  return new (std::nothrow) KxUITextureSurface(Object());
}

int KxUITextureSurface::IconIndex() { return 45; }

Kx::Status KxUITextureSurface::GetBitmap(HBITMAP& image, HBITMAP& mask) {
  return LoadDefaultBitmapPair(image, mask);
}
