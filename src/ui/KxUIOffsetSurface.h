// KxUIOffsetSurface: the facade of an offset surface, made by the surface on its first facade request and
// owned by it. This file holds its identity and construction; the properties it shows come with the rest of
// the facades.
#pragma once

#include "core/KxExport.h"
#include "ui/KxUISurface.h"

class KxOffsetSurface;

class KX_API KxUIOffsetSurface : public KxUISurface {
  KX_RUNTIME_TYPE(KxUIOffsetSurface, KxUISurface, Kx::KxUIOffsetSurfaceType)

 public:
  explicit KxUIOffsetSurface(KxOffsetSurface* surface);
  ~KxUIOffsetSurface() override;

  KxOffsetSurface* OffsetSurface() const { return m_offsetSurface; }
  KxUISurface* Copy() const override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }

 protected:
  int KindIconIndex() override { return 28; }

 private:
  KxOffsetSurface* m_offsetSurface;
};
