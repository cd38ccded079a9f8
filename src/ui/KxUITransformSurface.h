// KxUITransformSurface: the facade of a transform surface, made by the surface on its first facade request
// and owned by it. This file holds its identity and construction; the properties it shows come with the rest
// of the facades.
#pragma once

#include "core/KxExport.h"
#include "ui/KxUISurface.h"

class KxTransformSurface;

class KX_API KxUITransformSurface : public KxUISurface {
  KX_RUNTIME_TYPE(KxUITransformSurface, KxUISurface, Kx::KxUITransformSurfaceType)

 public:
  explicit KxUITransformSurface(KxTransformSurface* surface);
  ~KxUITransformSurface() override;

  KxTransformSurface* TransformSurface() const { return m_transformSurface; }
  KxUISurface* Copy() const override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }

 protected:
  int KindIconIndex() override { return 29; }

 private:
  KxTransformSurface* m_transformSurface;
};
