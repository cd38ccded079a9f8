// KxUIMirrorSurface: the facade of a mirror surface, made by the surface on its first facade request and
// owned by it. This file holds its identity and construction; the properties it shows come with the rest of
// the facades.
#pragma once

#include "core/KxExport.h"
#include "ui/KxUISurface.h"

class KxMirrorSurface;

class KX_API KxUIMirrorSurface : public KxUISurface {
  KX_RUNTIME_TYPE(KxUIMirrorSurface, KxUISurface, Kx::KxUIMirrorSurfaceType)

 public:
  explicit KxUIMirrorSurface(KxMirrorSurface* surface);
  ~KxUIMirrorSurface() override;

  KxMirrorSurface* MirrorSurface() const { return m_mirrorSurface; }
  KxUISurface* Copy() const override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }

 protected:
  int KindIconIndex() override { return 30; }

 private:
  KxMirrorSurface* m_mirrorSurface;
};
