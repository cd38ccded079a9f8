// KxUIExtrudeSurface: the facade of an extrude surface, made by the surface on its first facade request and
// owned by it. This file holds its identity and construction; the properties it shows come with the rest of
// the facades.
#pragma once

#include "core/KxExport.h"
#include "ui/KxUISurface.h"

class KxExtrudeSurface;

class KX_API KxUIExtrudeSurface : public KxUISurface {
  KX_RUNTIME_TYPE(KxUIExtrudeSurface, KxUISurface, Kx::KxUIExtrudeSurfaceType)

 public:
  explicit KxUIExtrudeSurface(KxExtrudeSurface* surface);
  ~KxUIExtrudeSurface() override;

  KxExtrudeSurface* ExtrudeSurface() const { return m_extrudeSurface; }
  KxUISurface* Copy() const override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }

 protected:
  int KindIconIndex() override { return 31; }

 private:
  KxExtrudeSurface* m_extrudeSurface;
};
