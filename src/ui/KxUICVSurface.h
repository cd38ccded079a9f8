// KxUICVSurface: the facade of a CV surface, made by the surface on its first facade request and owned
// by it; a trimmed CV surface shows a copy of it. This file holds its identity, copy and icon; the
// editing members it forwards come with the rest of the surface facades.
#pragma once

#include "core/KxClassIds.h"
#include "core/KxExport.h"
#include "ui/KxUISurface.h"

class KxCVSurface;

class KX_API KxUICVSurface : public KxUISurface {
  KX_RUNTIME_TYPE(KxUICVSurface, KxUISurface, Kx::KxUICVSurfaceType)

 public:
  explicit KxUICVSurface(KxCVSurface* surface);
  ~KxUICVSurface() override;

  KxCVSurface* CVSurface() const { return m_cvSurface; }
  // A new facade of the same surface and display surface; the caller owns it.
  KxUICVSurface* Copy() const override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }
  static uint32_t SuperClassID() { return kKxSuperClassId; }

 protected:
  int KindIconIndex() override { return 25; }

 private:
  KxCVSurface* m_cvSurface;
};
