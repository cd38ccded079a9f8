// KxUILatheSurface: the facade of a lathe surface, made by the surface on its first facade request and owned
// by it. This file holds its identity and construction; the properties it shows come with the rest of the
// facades.
#pragma once

#include "core/KxExport.h"
#include "ui/KxUISurface.h"

class KxLatheSurface;

class KX_API KxUILatheSurface : public KxUISurface {
  KX_RUNTIME_TYPE(KxUILatheSurface, KxUISurface, Kx::KxUILatheSurfaceType)

 public:
  explicit KxUILatheSurface(KxLatheSurface* surface);
  ~KxUILatheSurface() override;

  KxLatheSurface* LatheSurface() const { return m_latheSurface; }
  KxUISurface* Copy() const override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }

 protected:
  int KindIconIndex() override { return 32; }

 private:
  KxLatheSurface* m_latheSurface;
};
