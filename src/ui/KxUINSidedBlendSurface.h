// KxUINSidedBlendSurface: the facade of an N-sided blend surface, made by the surface on its first facade
// request (codes 0 and 42) and owned by it. This file holds its identity and construction; the boundary-list
// operations and the properties it shows come with the rest of the facades.
#pragma once

#include "core/KxExport.h"
#include "ui/KxUISurface.h"

class KxNSidedBlendSurface;

class KX_API KxUINSidedBlendSurface : public KxUISurface {
  KX_RUNTIME_TYPE(KxUINSidedBlendSurface, KxUISurface, Kx::KxUINSidedBlendSurfaceType)

 public:
  explicit KxUINSidedBlendSurface(KxNSidedBlendSurface* surface);
  ~KxUINSidedBlendSurface() override;

  KxNSidedBlendSurface* NSidedBlendSurface() const { return m_blend; }
  KxUISurface* Copy() const override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }

 protected:
  int KindIconIndex() override { return 39; }

 private:
  KxNSidedBlendSurface* m_blend;
};
