// KxUI1RailSweepSurface: the facade of a one-rail sweep surface, made by the surface on its first facade
// request (codes 0 and 42) and owned by it. This file holds its identity and construction; the section-list
// operations and the properties it shows come with the rest of the facades.
#pragma once

#include "core/KxExport.h"
#include "ui/KxUISurface.h"

class Kx1RailSweepSurface;

class KX_API KxUI1RailSweepSurface : public KxUISurface {
  KX_RUNTIME_TYPE(KxUI1RailSweepSurface, KxUISurface, Kx::KxUI1RailSweepSurfaceType)

 public:
  explicit KxUI1RailSweepSurface(Kx1RailSweepSurface* surface);
  ~KxUI1RailSweepSurface() override;

  Kx1RailSweepSurface* Sweep() const { return m_sweep; }
  KxUISurface* Copy() const override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }

 private:
  Kx1RailSweepSurface* m_sweep;
};
