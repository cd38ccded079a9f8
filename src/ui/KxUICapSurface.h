// KxUICapSurface: the facade of a cap surface, made by the surface on its first facade request and owned by
// it. This file holds its identity and construction; the properties it shows come with the rest of
// the facades.
#pragma once

#include "core/KxExport.h"
#include "ui/KxUISurface.h"

class KxCapSurface;

class KX_API KxUICapSurface : public KxUISurface {
  KX_RUNTIME_TYPE(KxUICapSurface, KxUISurface, Kx::KxUICapSurfaceType)

 public:
  explicit KxUICapSurface(KxCapSurface* surface);
  ~KxUICapSurface() override;

  KxCapSurface* CapSurface() const { return m_capSurface; }
  KxUISurface* Copy() const override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }

 protected:
  int KindIconIndex() override { return 35; }

 private:
  KxCapSurface* m_capSurface;
};
