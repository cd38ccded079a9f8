// KxUIRay: construction, copy, icon and bitmaps of the facade.
#include "ui/KxUIRay.h"

#include <new>

#include "params/KxRay.h"

KxUIRay::KxUIRay(KxRay* object) : KxUIObject(object), m_ray(object) {}

KxUIRay::~KxUIRay() = default;

KxUIRay* KxUIRay::Copy() const { return new (std::nothrow) KxUIRay(m_ray); }

int KxUIRay::IconIndex() { return 42; }

Kx::Status KxUIRay::GetBitmap(HBITMAP& image, HBITMAP& mask) { return LoadDefaultBitmapPair(image, mask); }
