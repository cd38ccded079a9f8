// KxUI2RailSweepSurface: the facade of a two-rail sweep surface, made by the surface on its first facade
// request (codes 0 and 42) and owned by it. This file holds its identity and construction; the section-list
// operations and the properties it shows come with the rest of the facades.
#pragma once

#include "core/KxExport.h"
#include "ui/KxUISurface.h"

class Kx2RailSweepSurface;

class KX_API KxUI2RailSweepSurface : public KxUISurface {
  KX_RUNTIME_TYPE(KxUI2RailSweepSurface, KxUISurface, Kx::KxUI2RailSweepSurfaceType)

 public:
  explicit KxUI2RailSweepSurface(Kx2RailSweepSurface* surface);
  ~KxUI2RailSweepSurface() override;

  Kx2RailSweepSurface* Sweep() const { return m_sweep; }
  KxUISurface* Copy() const override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }

 private:
  Kx2RailSweepSurface* m_sweep;
};
