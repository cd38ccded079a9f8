// KxUIFitPointSurface: the facade of a fit-point surface, made by the surface on its first facade
// request and owned by it. This file holds its identity and construction; the properties it shows come
// with the rest of the facades.
#pragma once

#include "core/KxExport.h"
#include "ui/KxUISurface.h"

class KxFitPointSurface;

class KX_API KxUIFitPointSurface : public KxUISurface {
  KX_RUNTIME_TYPE(KxUIFitPointSurface, KxUISurface, Kx::KxUIFitPointSurfaceType)

 public:
  explicit KxUIFitPointSurface(KxFitPointSurface* surface);
  ~KxUIFitPointSurface() override;

  KxFitPointSurface* FitPointSurface() const { return m_fitPointSurface; }
  KxUISurface* Copy() const override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }

 protected:
  int KindIconIndex() override { return 26; }

 private:
  KxFitPointSurface* m_fitPointSurface;
};
