// KxUIReal: construction, copy, icon and bitmaps of the facade.
#include "ui/KxUIReal.h"

#include <new>

#include "params/KxReal.h"

KxUIReal::KxUIReal(KxReal* object) : KxUIObject(object), m_parameter(object) {}

KxUIReal::~KxUIReal() = default;

KxUIReal* KxUIReal::Copy() const { return new (std::nothrow) KxUIReal(m_parameter); }

int KxUIReal::IconIndex() { return 40; }

Kx::Status KxUIReal::GetBitmap(HBITMAP& image, HBITMAP& mask) { return LoadDefaultBitmapPair(image, mask); }
