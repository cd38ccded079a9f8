// KxUIMultiTrimmedSurface: construction of the generator-list facade.
#include "ui/KxUIMultiTrimmedSurface.h"

#include "surfaces/KxMultiTrimmedSurface.h"

KxUIMultiTrimmedSurface::KxUIMultiTrimmedSurface(KxMultiTrimmedSurface* surface)
    : KxUIObject(surface), m_surface(surface) {}

KxUIMultiTrimmedSurface::~KxUIMultiTrimmedSurface() = default;
