// KxUICV: construction, copy, icon and bitmaps of the facade.
#include "ui/KxUICV.h"

#include <new>

KxUICV::KxUICV(KxObject* object) : KxUIObject(object) {}

KxUICV::~KxUICV() = default;

KxUICV* KxUICV::Copy() const { return new (std::nothrow) KxUICV(Object()); }

int KxUICV::IconIndex() { return 0; }

Kx::Status KxUICV::GetBitmap(HBITMAP& image, HBITMAP& mask) { return LoadBitmapPair(191, 190, image, mask); }
