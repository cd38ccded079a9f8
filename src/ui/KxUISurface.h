// KxUISurface: the facade of a surface kind without a facade of its own, and the base of the surface
// kinds' facades. It shows the surface (its object) and a display surface, the same surface unless a
// trimmed surface's copy of the facade points it at the trimmed surface: boolean 0 (visible) acts on
// the object, booleans 1 to 3 (renderable, flip normals, show normals) on the display surface. Made
// by the surface on its first facade request and owned by it. The kinds' own members come with their
// facades.
#pragma once

#include "core/KxClassIds.h"
#include "core/KxExport.h"
#include "ui/KxUIObject.h"

class KxSurface;

class KX_API KxUISurface : public KxUIObject {
  KX_RUNTIME_TYPE(KxUISurface, KxUIObject, Kx::KxUISurfaceType)

 public:
  // A facade of the surface (not owned); the display surface is the surface.
  explicit KxUISurface(KxSurface* surface);
  ~KxUISurface() override;

  KxSurface* Surface() const { return m_surface; }
  KxSurface* DisplaySurface() const { return m_displaySurface; }
  // The surface the display switches act on from now on.
  void SetDisplaySurface(KxSurface* surface) { m_displaySurface = surface; }
  // A new facade of the same class, surface and display surface; the caller owns it.
  KxUISurface* Copy() const override;

  // 0 visible (object), 1 renderable, 2 flip normals, 3 show normals (display surface); kinds add
  // their own from 4.
  int NumBooleans() override;
  int GetBoolean(int index) override;
  void SetBoolean(int index, int value) override;
  // 44 when the display surface is not the object (a trimmed copy), else the kind's code (0 here).
  int IconIndex() override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }
  static uint32_t SuperClassID() { return kKxSuperClassId; }

 protected:
  // The icon code of the kind while the facade shows its own surface.
  virtual int KindIconIndex() { return 0; }

 private:
  KxSurface* m_surface;
  KxSurface* m_displaySurface;
};
