// KxUIRuledSurface: the facade of a ruled surface, made by the surface on its first facade request and owned
// by it. This file holds its identity and construction; the properties it shows come with the rest of the
// facades.
#pragma once

#include "core/KxExport.h"
#include "ui/KxUISurface.h"

class KxRuledSurface;

class KX_API KxUIRuledSurface : public KxUISurface {
  KX_RUNTIME_TYPE(KxUIRuledSurface, KxUISurface, Kx::KxUIRuledSurfaceType)

 public:
  explicit KxUIRuledSurface(KxRuledSurface* surface);
  ~KxUIRuledSurface() override;

  KxRuledSurface* RuledSurface() const { return m_ruledSurface; }
  KxUISurface* Copy() const override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }

 protected:
  int KindIconIndex() override { return 33; }

 private:
  KxRuledSurface* m_ruledSurface;
};
