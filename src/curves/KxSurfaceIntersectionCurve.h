// The surface-intersection curve family: where two surfaces of the model meet, found by the kernel
// from a seed in the first surface's parameters (the branch through the meeting point nearest the
// seed), as a curve lying on the first surface. The kernel gives the same branch as a curve on the
// second surface too, held beside it: the curve can trim either surface, each with its own trim type,
// handing each trimmed surface the branch on that surface.
//
// KxSurfaceIntersectionCurve (type 1312) is the family class: its curves lie on the first surface and
// can be converted into surface CV or fit-point curves (a trim of the second surface then goes to a
// new curve on the second surface). KxWholeSurfaceIntersectionCurve (313) holds the surfaces
// (references 0 and 1), their trim states, the seed (clamped into the first surface's box at every
// rebuild and kept so) and the second result of the last rebuild; when the first surface object is
// replaced the seed keeps its fractions of the box. KxTrimmedSurfaceIntersectionCurve (2312) is one
// cut by a trim-point generator.
//
// The kernel runs a branch along n1 x n2 and measures it by arc length, neither of which a mirror or a
// scale carries over. So a curve brought in by an import keeps the change of frame it came through
// and finds its branch between its surfaces carried back through that change, then carries the
// branch forward: a point at a parameter is the change's image of the source curve's point there, and
// a trim by it keeps the image of the source's side.
//
// Saved data: the whole class writes the curve chunks and 1000 {f64 seed u; f64 seed v; int32 first
// trim type; int32 second trim type; int32 reference ids of the two trimmed surfaces}, then, for a
// curve that came through an import only, 1001 {12 f64: rows 0 to 2 of the change of frame}; its undo
// snapshot adds the seed and both trim states. The second result is never saved.
#pragma once

#include <memory>

#include "core/KxExport.h"
#include "curves/KxCurve.h"
#include "curves/KxSurfaceTrim.h"
#include "curves/KxTrimmedCurve.h"
#include "curves/KxWholeCurve.h"
#include "geom/TqGeMatrix3d.h"
#include "geom/TqGePoint2d.h"

constexpr unsigned short kKxSurfaceIntersectionCurveChunk = 1000;
constexpr unsigned short kKxSurfaceIntersectionFrameChunk = 1001;

class KX_API KxSurfaceIntersectionCurve : public KxCurve {
  KX_RUNTIME_TYPE(KxSurfaceIntersectionCurve, KxCurve, Kx::KxSurfaceIntersectionCurveType)

 public:
  KxSurfaceIntersectionCurve() = default;
  KxSurfaceIntersectionCurve(KxModel* model, Kx::Types code) : KxCurve(model, code) {}
  KxSurfaceIntersectionCurve(const KxSurfaceIntersectionCurve& other) : KxCurve(other) {}

  // --- The family's operations, in slot order. ---

  // The first surface (the curve lies on it) and the second; null when there is none.
  virtual KxSurface* InputSurface1() = 0;
  // Makes surface the first (second) surface, undo recorded, full invalidation; a curve that trims it
  // untrims it first and trims the new one the same way. The seed stays. Failure, nothing changed, for
  // a surface that depends on this curve.
  virtual Kx::Status SetInputSurface1(KxSurface* surface) = 0;
  virtual KxSurface* InputSurface2() = 0;
  virtual Kx::Status SetInputSurface2(KxSurface* surface) = 0;
  // The seed, in the first surface's parameters.
  virtual TqGePoint2d SeedPoint() = 0;
  // Records undo, stores the seed (unclamped), full invalidation. Failure for a seed no file can hold.
  virtual Kx::Status SetSeedPoint(TqGePoint2d seed) = 0;
  // How the curve trims the first (second) surface.
  virtual Kx::TrimType TrimType1() = 0;
  virtual int CanTrimSurface1() = 0;
  // Trims the first (second) surface, changes the kept side, or with TrimNone removes the trim. Records
  // undo. Failure for a value that is no trim type.
  virtual Kx::Status TrimSurface1(Kx::TrimType type) = 0;
  virtual Kx::TrimType TrimType2() = 0;
  virtual int CanTrimSurface2() = 0;
  virtual Kx::Status TrimSurface2(Kx::TrimType type) = 0;

  // --- The curve-on-surface answers of every surface-intersection curve. ---

  int IsCurveOnSurface() override { return 1; }
  KxSurface* BaseSurface() override { return InputSurface1(); }
  int CanConvertToSurfaceCVCurve() override { return 1; }
  int CanConvertToSurfaceFitPointCurve() override { return 1; }
};

class KxTrimmedSurfaceIntersectionCurve;
class ZqSurface;

class KX_API KxWholeSurfaceIntersectionCurve
    : public KxWholeCurve<KxSurfaceIntersectionCurve, KxTrimmedSurfaceIntersectionCurve> {
  using Base = KxWholeCurve<KxSurfaceIntersectionCurve, KxTrimmedSurfaceIntersectionCurve>;
  KX_RUNTIME_TYPE(KxWholeSurfaceIntersectionCurve, Base, Kx::KxWholeSurfaceIntersectionCurveType)

 public:
  static constexpr int kSurface1Slot = 0;
  static constexpr int kSurface2Slot = 1;

  // Loading form: no surfaces, seed (0, 0), trimming neither; no registration.
  KxWholeSurfaceIntersectionCurve();
  // Registers with model under 313: where first and second meet, from seed (stored as given).
  KxWholeSurfaceIntersectionCurve(KxModel* model, KxSurface* first, KxSurface* second, TqGePoint2d seed);
  // Every field but the second result, which the copy's first rebuild makes; no registration.
  KxWholeSurfaceIntersectionCurve(const KxWholeSurfaceIntersectionCurve& other);
  KxWholeSurfaceIntersectionCurve& operator=(const KxWholeSurfaceIntersectionCurve& other);
  ~KxWholeSurfaceIntersectionCurve() override;

  KxRuntimeTypeable* Copy() const override;

  KxSurface* InputSurface1() override { return m_surfaces[0]; }
  Kx::Status SetInputSurface1(KxSurface* surface) override { return SetInputSurface(0, surface); }
  KxSurface* InputSurface2() override { return m_surfaces[1]; }
  Kx::Status SetInputSurface2(KxSurface* surface) override { return SetInputSurface(1, surface); }
  TqGePoint2d SeedPoint() override { return m_seed; }
  Kx::Status SetSeedPoint(TqGePoint2d seed) override;
  Kx::TrimType TrimType1() override { return m_trims[0].Type(); }
  int CanTrimSurface1() override { return 1; }
  Kx::Status TrimSurface1(Kx::TrimType type) override { return m_trims[0].Trim(*this, m_surfaces[0], type); }
  Kx::TrimType TrimType2() override { return m_trims[1].Type(); }
  int CanTrimSurface2() override { return 1; }
  Kx::Status TrimSurface2(Kx::TrimType type) override { return m_trims[1].Trim(*this, m_surfaces[1], type); }
  // The trimmed first (second) surface this curve's trim made or took over, or null.
  KxSurface* TrimmedSurface1() { return m_trims[0].Trimmed(*this); }
  KxSurface* TrimmedSurface2() { return m_trims[1].Trimmed(*this); }
  // The branch as a curve on the second surface, brought up to date at t (valid narrowed); null when
  // the surfaces do not meet there. Owned by this curve until its next rebuild.
  ZqCurve* SecondResult(int t, Interval& valid);

  // The branch through the meeting point nearest the seed (clamped into the first surface's box and
  // kept so) as a curve on the first surface; the second result is kept beside it. The validity is the
  // surfaces'. Null without both surfaces at t or where they do not meet.
  ZqCurve* ComputeCurve(int t, Interval& valid) override;
  // Both surfaces at the lower corners of their boxes; none when either cannot be built.
  TqArray<TqGePoint3d>* ComputeErrorPoints(int t) override;
  // For the first surface's trim chain the first trim type and this curve; for the second's the second
  // type and the second result; null for any other surface.
  ZqCurve* SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type, Interval& valid) override;
  // The first surface object replaced by another: the seed keeps its fractions of the untrimmed box.
  void ObjectReplaced(int t, ReferenceTarget* old, ReferenceTarget* successor) override;
  // Once per walk (the visit mark): when this curve is in set, its dependents are told.
  void CollectConnectedCurves(KxObjectIdSet& set) override;
  // A new curve on the second surface of the branch there first, taking over this curve's trim of the
  // second surface; then the conversion of this curve on the first surface, which replaces it. Null,
  // nothing changed, when the curve cannot be built at t.
  ReferenceTarget* ConvertToSurfaceCVCurve(int t, int cvCount) override;
  ReferenceTarget* ConvertToSurfaceFitPointCurve(int t, int pointCount) override;

  // --- Placement: the curve moves with its surfaces. ---

  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  // Adds both surfaces, then what the first and the second move with.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  // An import's change of frame (newParent^-1 * oldParent) composed onto the kept one; nothing for a
  // singular newParent.
  void RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) override;
  // The change of frame of the imports this curve came through; the identity for one made here.
  const TqGeMatrix3d& ImportFrame() const { return m_frame; }
  // The trimmed surfaces (and what their copies need), then the default.
  Kx::Status CopyAlsoIdSet(KxObjectIdSet& set) override;
  int RemapReferences(KxIdToIdMap& map, BOOL notify) override;

  // --- References, identity and chunks. ---

  int ReferenceSlotCount() override { return 2; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;

  IOResult Save(ISave* isave) override;
  // The curve chunks, then 1000 (a short one, a seed no setter takes or a trim type out of range fail
  // the load) and 1001 (a short one or a singular or non-finite change fails it); other ids skipped.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  Kx::Status SetInputSurface(int i, KxSurface* surface);
  // The kernel's branch of s1 and s2 from the seed, found between the surfaces carried back through the
  // change of frame and carried forward again. False, outputs to be deleted, when none is found.
  bool Intersect(const ZqSurface& s1, const ZqSurface& s2, ZqCurve*& first, ZqCurve*& second) const;
  IOResult LoadFields(ILoad* iload);
  IOResult LoadFrame(ILoad* iload);
  // The conversion of both: make (the new curve on surface, not replacing this one) for the second
  // surface, hand it the second trim, then make for the first, replacing this curve.
  template <class Make>
  ReferenceTarget* Convert(int t, Make make);

  KxSurface* m_surfaces[2] = {nullptr, nullptr};
  KxSurfaceTrim m_trims[2];
  std::unique_ptr<ZqCurve> m_second;
  TqGePoint2d m_seed;
  TqGeMatrix3d m_frame;
};

class KX_API KxTrimmedSurfaceIntersectionCurve
    : public KxTrimmedCurve<KxSurfaceIntersectionCurve, KxTrimmedSurfaceIntersectionCurve> {
  using Base = KxTrimmedCurve<KxSurfaceIntersectionCurve, KxTrimmedSurfaceIntersectionCurve>;
  KX_RUNTIME_TYPE(KxTrimmedSurfaceIntersectionCurve, Base, Kx::KxTrimmedSurfaceIntersectionCurveType)

 public:
  // Loading form.
  KxTrimmedSurfaceIntersectionCurve();
  // Registers with model under 2312; input becomes reference 0.
  KxTrimmedSurfaceIntersectionCurve(KxModel* model, KxCurve* input);
  KxTrimmedSurfaceIntersectionCurve(const KxTrimmedSurfaceIntersectionCurve& other);

  // --- The family's operations and the conversions: the input's. ---

  KxSurface* InputSurface1() override;
  Kx::Status SetInputSurface1(KxSurface* surface) override;
  KxSurface* InputSurface2() override;
  Kx::Status SetInputSurface2(KxSurface* surface) override;
  TqGePoint2d SeedPoint() override;
  Kx::Status SetSeedPoint(TqGePoint2d seed) override;
  Kx::TrimType TrimType1() override;
  int CanTrimSurface1() override;
  Kx::Status TrimSurface1(Kx::TrimType type) override;
  Kx::TrimType TrimType2() override;
  int CanTrimSurface2() override;
  Kx::Status TrimSurface2(Kx::TrimType type) override;
  ReferenceTarget* ConvertToSurfaceCVCurve(int t, int cvCount) override;
  ReferenceTarget* ConvertToSurfaceFitPointCurve(int t, int pointCount) override;

  // For the first surface's trim chain the input's first type and this trimmed curve; for the
  // second's the second type and the whole curve's second result (a curve on the second surface, not
  // cut by this curve's generator); null for any other surface.
  ZqCurve* SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type, Interval& valid) override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;
};
