// KxUICVSurface: the facade of a CV surface, made by the surface on its first facade request and owned
// by it. This file holds its identity and construction; the properties it shows come with the rest of
// the facades.
#pragma once

#include "core/KxExport.h"
#include "ui/KxUISurface.h"

class KxCVSurface;

class KX_API KxUICVSurface : public KxUISurface {
  KX_RUNTIME_TYPE(KxUICVSurface, KxUISurface, Kx::KxUICVSurfaceType)

 public:
  explicit KxUICVSurface(KxCVSurface* surface);
  ~KxUICVSurface() override;

  KxCVSurface* CVSurface() const { return m_cvSurface; }
  KxUISurface* Copy() const override;

 private:
  KxCVSurface* m_cvSurface;
};
