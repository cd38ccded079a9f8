// KxUISurface: construction, copy, display booleans and icon of the surface facade.
#include "ui/KxUISurface.h"

#include <new>

#include "surfaces/KxSurface.h"

// Splits the display booleans between the object, reached through KxUIObject, and the display
// surface. Both pointers start on the same surface, SetDisplaySurface moves only the second, and
// the icon depends on whether they still match.
KxUISurface::KxUISurface(KxSurface* surface)
    : KxUIObject(surface), m_surface(surface), m_displaySurface(surface) {}

KxUISurface::~KxUISurface() = default;

KxUISurface* KxUISurface::Copy() const {
  auto* copy = new (std::nothrow) KxUISurface(m_surface);
  // The constructor aimed the copy at m_surface, so a redirected display surface has to be carried
  // over here.
  if (copy != nullptr) copy->SetDisplaySurface(m_displaySurface);
  return copy;
}

int KxUISurface::NumBooleans() { return 4; }

int KxUISurface::GetBoolean(int index) {
  if (index == 0) return KxUIObject::GetBoolean(0);
  // Index 0 is answered above this test, so visibility still works with a null display surface.
  if (m_displaySurface == nullptr) return 0;
  switch (index) {
    case 1:
      return m_displaySurface->IsRenderable();
    case 2:
      return m_displaySurface->FlipNormal();
    case 3:
      return m_displaySurface->ShowNormals();
    default:
      return 0;
  }
}

void KxUISurface::SetBoolean(int index, int value) {
  if (index == 0) {
    KxUIObject::SetBoolean(0, value);
    return;
  }
  if (m_displaySurface == nullptr) return;
  switch (index) {
    case 1:
      m_displaySurface->SetRenderable(value);
      break;
    case 2:
      m_displaySurface->SetFlipNormal(value);
      break;
    case 3:
      m_displaySurface->SetShowNormals(value);
      break;
    default:
      break;
  }
}

int KxUISurface::IconIndex() {
  return m_displaySurface != m_surface ? kKxTrimmedSurfaceIcon : KindIconIndex();
}
