// KxUISurfaceTextures: construction of the texture facade.
#include "ui/KxUISurfaceTextures.h"

#include <new>

#include "surfaces/KxSurface.h"

// Ties a texture facade to one surface; Copy builds another on the same pointer and returns null
// if allocation fails.
KxUISurfaceTextures::KxUISurfaceTextures(KxSurface* surface) : KxUIObject(surface), m_surface(surface) {}

KxUISurfaceTextures::~KxUISurfaceTextures() = default;

KxUISurfaceTextures* KxUISurfaceTextures::Copy() const {
  return new (std::nothrow) KxUISurfaceTextures(m_surface);
}
