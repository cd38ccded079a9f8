// KxUIUVLoftSurface: the facade of a UV-loft surface, made by the surface on its first facade request (codes
// 0 and 42) and owned by it. This file holds its identity and construction; the curve-list operations
// and the properties it shows come with the rest of the facades.
#pragma once

#include "core/KxExport.h"
#include "ui/KxUISurface.h"

class KxUVLoftSurface;

class KX_API KxUIUVLoftSurface : public KxUISurface {
  KX_RUNTIME_TYPE(KxUIUVLoftSurface, KxUISurface, Kx::KxUIUVLoftSurfaceType)

 public:
  explicit KxUIUVLoftSurface(KxUVLoftSurface* surface);
  ~KxUIUVLoftSurface() override;

  KxUVLoftSurface* UVLoftSurface() const { return m_loft; }
  KxUISurface* Copy() const override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }

 protected:
  int KindIconIndex() override { return 38; }

 private:
  KxUVLoftSurface* m_loft;
};
