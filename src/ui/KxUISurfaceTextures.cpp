// KxUISurfaceTextures: construction of the texture facade.
#include "ui/KxUISurfaceTextures.h"

#include "surfaces/KxSurface.h"

KxUISurfaceTextures::KxUISurfaceTextures(KxSurface* surface) : KxUIObject(surface), m_surface(surface) {}

KxUISurfaceTextures::~KxUISurfaceTextures() = default;
