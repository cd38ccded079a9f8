// KxUITransform: construction, copy, icon and bitmaps of the facade.
#include "ui/KxUITransform.h"

#include <new>

#include "params/KxTransform.h"

// Shows a transform with a fixed icon code and the default bitmap pair; the typed pointer kept
// beside the base's lets Copy call the constructor without a cast.
KxUITransform::KxUITransform(KxTransform* object) : KxUIObject(object), m_transform(object) {}

KxUITransform::~KxUITransform() = default;

KxUITransform* KxUITransform::Copy() const { return new (std::nothrow) KxUITransform(m_transform); }

int KxUITransform::IconIndex() { return 41; }

Kx::Status KxUITransform::GetBitmap(HBITMAP& image, HBITMAP& mask) {
  return LoadDefaultBitmapPair(image, mask);
}
