// Kx2dCV (type 113): the control vertex of a curve that lies on a surface. Its position is a point of
// the surface's (u, v) parameter space, stored normalised to the surface's untrimmed parameter box (0
// and 1 are the ends of each range; z is carried unchanged), so it keeps its relative place when the
// surface's parameterisation changes or the curve moves to another surface. For a trimmed or
// multi-trimmed surface the box is that of the whole surface at the bottom of the trim chain.
//
// It is a free vertex (KxNonDependentCV: own transform, controllers, owner set, chunks and snapshot)
// with one more reference, the surface (slot 3), which the animation views never show. It answers
// IsKindOf for 113 and the vertex bases, but not for the free vertex's 111: code that looks for free
// vertices leaves it alone. It does nothing when the world units change or the parent frame moves.
// The surface-space curve that makes it owns it (SetAutoCreated with the curve).
#pragma once

#include "core/KxExport.h"
#include "params/KxNonDependentCV.h"

class KxSurface;

class KX_API Kx2dCV : public KxNonDependentCV {
  KX_RUNTIME_TYPE_OWN_KIND(Kx2dCV, Kx::Kx2dCVType)

 public:
  static constexpr int kSurfaceSlot = 3;

  // Loading form: the free vertex's, no surface.
  Kx2dCV();
  // Registers with model (code 113), references surface and sets cv (x = u, y = v in the surface's
  // parameters) at time t, normalised. Without a kernel surface at t the position stays as given.
  Kx2dCV(KxModel* model, const ZqControlVertex& cv, KxSurface* surface, int t = 0);
  // The free vertex's copy and the surface pointer. No registration.
  Kx2dCV(const Kx2dCV& other);

  int IsKindOf(Kx::Types code) const override {
    return code == kTypeCode || (code != Kx::KxNonDependentCVType && KxNonDependentCV::IsKindOf(code)) ? 1
                                                                                                       : 0;
  }

  // The surface the vertex lies on (reference 3), or null.
  KxSurface* InputSurface() const { return m_surface; }
  // Records undo, references surface, geometry invalidation. The normalised position is kept, so the
  // vertex takes the same relative place on the new surface. Success.
  Kx::Status SetInputSurface(KxSurface* surface);

  // A surface's parameter box: u from uLo to uHi, v from vLo to vHi.
  struct Box {
    double uLo = 0.0, uHi = 1.0, vLo = 0.0, vHi = 1.0;
    // A normalised (u, v, z, w) placed in the box.
    ZqControlVertex Place(const ZqControlVertex& normalised) const {
      return ZqControlVertex(uLo + (uHi - uLo) * normalised.x, vLo + (vHi - vLo) * normalised.y, normalised.z,
                             normalised.w);
    }
  };
  // The box whose ranges normalise positions on surface at t: the parameter box of its kernel surface,
  // or of its whole surface's for a trimmed kind. False (box untouched) without a surface, without a
  // kernel surface at t, or when a range is empty. valid is narrowed by the kernel surface's validity.
  static bool BoxOf(KxSurface* surface, int t, Interval& valid, Box& box);
  // BoxOf the vertex's surface.
  bool ParameterBox(int t, Interval& valid, Box& box) const { return BoxOf(m_surface, t, valid, box); }
  // The normalised place at t, nothing allocated: a curve placing many vertices of one surface reads
  // its box once and places each with Box::Place.
  ZqControlVertex NormalisedCV(int t, Interval& valid);

  // --- The vertex protocol. ---

  // 2: a position in a surface's parameter space.
  int Dimension() override { return 2; }
  // Stores cv's (u, v) normalised to the box at t, z and weight as given (the free vertex's store).
  // Failure, nothing stored, without a kernel surface at t or for an empty range.
  Kx::Status SetCV(int t, ZqControlVertex cv) override;
  // The stored position (controllers and own transform applied) placed in the box at t: (u, v, z, w).
  // Null without a surface or a kernel surface at t (valid narrowed by what was read).
  ZqControlVertex* EvaluateCV(int t, Interval& valid) override;

  // --- KxObject protocol. ---

  KxRuntimeTypeable* Copy() const override;
  // Positions are surface parameters: no world units and no parent frame act on them, nor on the
  // transform that places them (claimed here, so the model's pass over its objects leaves it too).
  void RescaleWorldUnits(float) override;
  void RebaseParentFrame(const TqGeMatrix3d&, const TqGeMatrix3d&) override;

  int ReferenceSlotCount() override { return 4; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  // Slot 3 takes only a surface (anything else, from a damaged file, leaves it empty).
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  // The surface slot is hidden from the animation views: none, named "Unknown"; its controller name " ".
  Animatable* SubAnimAt(int i) override;
  WStr SubAnimName(int i) override;
  ReferenceTarget* AnimGraphChildAt(int i) override;

  HostClassId ClassID() override;
  WStr ClassName() override;

 private:
  KxSurface* m_surface = nullptr;
};
