// KxWiggleSurface (type 402): the procedural wavy sheet of the kernel (ZqI::CreateWigglySurface: width
// along x, depth along y, one full sine wave of height wiggle across each), from three animatable
// parameters of its own and no parent geometry: auto-created KxReals named "Width", "Depth" and
// "Wiggle" (world units, unbounded), own references 0 to 2. Their change messages invalidate it; it
// rebuilds when the time leaves their validity. It has no facade, transform answers or gizmo of its
// own. Chunks (after the surface's): an empty 1000; the undo snapshot is the surface's.
#pragma once

#include "core/KxExport.h"
#include "surfaces/KxSurface.h"

class KxReal;

class KX_API KxWiggleSurface : public KxSurface {
  KX_RUNTIME_TYPE(KxWiggleSurface, KxSurface, Kx::KxWiggleSurfaceType)

 public:
  // Loading form (also Kx::Factory's): no parameters; no registration.
  KxWiggleSurface();
  // Registers with model under 402 and makes the three parameters, in the order width, depth, wiggle.
  KxWiggleSurface(KxModel* model, double width, double depth, double wiggle);
  // The surface part and the three pointers as they are (the model's copies re-point them).
  KxWiggleSurface(const KxWiggleSurface& other);
  KxWiggleSurface& operator=(const KxWiggleSurface& other);

  KxRuntimeTypeable* Copy() const override;

  // Each sets its parameter at t when v differs from its value there (the parameter records its own
  // undo and tells this surface). SetHeight sets the "Wiggle" parameter.
  void SetWidth(int t, double v);
  void SetDepth(int t, double v);
  void SetHeight(int t, double v);

  // The kernel's sheet of the three values at t; the validity is theirs. Null where the kernel cannot
  // build it (a width or depth of 0).
  ZqSurface* ComputeSurface(int t, Interval& valid) override;

  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;
  IOResult Save(ISave* isave) override;
  // The surface's chunks, then one chunk (its content is not read).
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  static constexpr int kCount = 3;
  static void SetIfChanged(KxReal* real, int t, double v);
  static double ValueAt(KxReal* real, int t, Interval& valid);

  // Width, depth, wiggle.
  KxReal* m_params[kCount] = {nullptr, nullptr, nullptr};
};
