// KxUISurface: the facade of a surface kind without a facade of its own, and the base of the surface
// kinds' facades. It shows the surface (its object) and a display surface, the same surface unless a
// trimmed surface's copy of the facade points it at the trimmed surface. Made by the surface on its
// first facade request and owned by it. This file holds its identity and construction; the properties
// it shows are added with the rest of the facades.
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
  // A new facade of the same surface and display surface; the caller owns it.
  virtual KxUISurface* Copy() const;

  HostClassId ClassID() const { return KxClassIdOf(kTypeCode); }
  uint32_t SuperClassID() const { return kKxSuperClassId; }

 private:
  KxSurface* m_surface;
  KxSurface* m_displaySurface;
};
