// KxUIBlendSurface: the facade of a blend surface, made by the surface on its first facade request and owned
// by it. This file holds its identity and construction; the properties it shows come with the rest of the
// facades.
#pragma once

#include "core/KxExport.h"
#include "ui/KxUISurface.h"

class KxBlendSurface;

class KX_API KxUIBlendSurface : public KxUISurface {
  KX_RUNTIME_TYPE(KxUIBlendSurface, KxUISurface, Kx::KxUIBlendSurfaceType)

 public:
  explicit KxUIBlendSurface(KxBlendSurface* surface);
  ~KxUIBlendSurface() override;

  KxBlendSurface* BlendSurface() const { return m_blendSurface; }
  KxUISurface* Copy() const override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }

 protected:
  int KindIconIndex() override { return 27; }

 private:
  KxBlendSurface* m_blendSurface;
};
