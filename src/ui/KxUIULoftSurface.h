// KxUIULoftSurface: the facade of a U-loft surface, made by the surface on its first facade request (codes
// 0 and 42) and owned by it. This file holds its identity and construction; the curve-list operations
// and the properties it shows come with the rest of the facades.
#pragma once

#include "core/KxExport.h"
#include "ui/KxUISurface.h"

class KxULoftSurface;

class KX_API KxUIULoftSurface : public KxUISurface {
  KX_RUNTIME_TYPE(KxUIULoftSurface, KxUISurface, Kx::KxUIULoftSurfaceType)

 public:
  explicit KxUIULoftSurface(KxULoftSurface* surface);
  ~KxUIULoftSurface() override;

  KxULoftSurface* ULoftSurface() const { return m_loft; }
  KxUISurface* Copy() const override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }

 protected:
  int KindIconIndex() override { return 34; }

 private:
  KxULoftSurface* m_loft;
};
