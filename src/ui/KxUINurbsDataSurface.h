// KxUINurbsDataSurface: the facade of a NURBS-data surface, made by the surface on its first facade
// request and owned by it. This file holds its identity, copy and icon; the surface has no properties
// of its own beyond every surface's.
#pragma once

#include "core/KxClassIds.h"
#include "core/KxExport.h"
#include "ui/KxUISurface.h"

class KxNurbsDataSurface;

class KX_API KxUINurbsDataSurface : public KxUISurface {
  KX_RUNTIME_TYPE(KxUINurbsDataSurface, KxUISurface, Kx::KxUINurbsDataSurfaceType)

 public:
  explicit KxUINurbsDataSurface(KxNurbsDataSurface* surface);
  ~KxUINurbsDataSurface() override;

  KxNurbsDataSurface* NurbsDataSurface() const { return m_nurbsDataSurface; }
  // A new facade of the same surface and display surface; the caller owns it.
  KxUINurbsDataSurface* Copy() const override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }
  static uint32_t SuperClassID() { return kKxSuperClassId; }

 protected:
  int KindIconIndex() override { return 25; }

 private:
  KxNurbsDataSurface* m_nurbsDataSurface;
};
