// KxUIFilletSurface: the facade of a fillet surface, made by the surface on its first facade request and
// owned by it. This file holds its identity and construction; the properties it shows come with the rest of
// the facades.
#pragma once

#include "core/KxExport.h"
#include "ui/KxUISurface.h"

class KxFilletSurface;

class KX_API KxUIFilletSurface : public KxUISurface {
  KX_RUNTIME_TYPE(KxUIFilletSurface, KxUISurface, Kx::KxUIFilletSurfaceType)

 public:
  explicit KxUIFilletSurface(KxFilletSurface* surface);
  ~KxUIFilletSurface() override;

  KxFilletSurface* FilletSurface() const { return m_filletSurface; }
  KxUISurface* Copy() const override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }

 protected:
  int KindIconIndex() override { return 27; }

 private:
  KxFilletSurface* m_filletSurface;
};
