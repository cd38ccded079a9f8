// KxFilletSurface (type 422): the rolling-ball fillet where two surfaces of the model meet, started from
// a seed (u, v) on each, with a radius at each end (KxReal "Radius", auto-created, positive): equal radii
// give a constant fillet, others a linear law, or a cubic one with the cubic flag.
//
// The kernel also gives a trim curve on each input; the fillet is therefore a trim-curve generator. On
// request it trims either input along its edge (TrimSurface), keeping the side it joins onto or the
// other: the model puts a trimmed surface of the input, with the fillet as its generator, in the
// input's place, and the fillet answers that trimmed surface's requests for its curve. The fillet keeps
// referencing the whole inputs; it knows its trimmed surfaces by id only (never dereferenced unless the
// model still holds them as its own trims), saves them as reference ids and restores them by fix-up.
//
// References after the surface base's: input 1, input 2, radius 1, radius 2. Saved data: the surface
// chunks, then 1000 {f64 seed 1 u, v, seed 2 u, v; int32 trim type 0, 1; int32 reference ids of the
// trimmed surfaces of side 0 and 1; int32 cubic}. Undo snapshot: the surface state, then those fields
// with the trimmed surfaces as ids.
#pragma once

#include <cstdint>
#include <memory>

#include "core/KxExport.h"
#include "geom/TqGePoint2d.h"
#include "kernel/ZqCurve.h"
#include "surfaces/KxSurface.h"

class KxReal;

constexpr unsigned short kKxFilletSurfaceChunk = 1000;

class KX_API KxFilletSurface : public KxSurface {
  KX_RUNTIME_TYPE(KxFilletSurface, KxSurface, Kx::KxFilletSurfaceType)

 public:
  // Loading form: everything zero or null.
  KxFilletSurface();
  // Registers with model under 422, references both inputs and makes the radii from r1 and r2; both
  // sides untrimmed, cubic 0.
  KxFilletSurface(KxModel* model, KxSurface* s1, TqGePoint2d seed1, double r1, KxSurface* s2,
                  TqGePoint2d seed2, double r2);
  // The surface part, inputs, radii, seeds, cubic flag, trim types and trimmed surfaces; the copy's trim
  // curves and whole-surface ids start empty. No registration.
  KxFilletSurface(const KxFilletSurface& other);
  KxFilletSurface& operator=(const KxFilletSurface& other);
  ~KxFilletSurface() override;

  // Input 1 (i 0), input 2 (i 1); null otherwise.
  KxSurface* InputSurface(int i) const;
  // Undo record; a trimmed side is untrimmed, takes s and is trimmed again with its type; geometry
  // invalidation. Failure, nothing changed, for i outside 0 and 1, or an s that is this fillet or is
  // built on it.
  Kx::Status SetInputSurface(int i, KxSurface* s);
  // Seed i; (0, 0) for other i.
  TqGePoint2d SeedPoint(int i) const;
  // Undo record, store, geometry invalidation. Failure, nothing changed, for i outside 0 and 1 or a
  // point that is not finite.
  Kx::Status SetSeedPoint(int i, TqGePoint2d p);
  Kx::Status SetCubic(int c);
  int GetCubic() const { return m_cubic; }
  // i 0 or 1: an unchanged value records nothing; otherwise undo record, the radius set at t, geometry
  // invalidation. Failure for other i or an unusable value.
  Kx::Status SetRadius(int t, int i, double r);
  // The radius at t (zero or less reads 1e-30); 0.0 for other i.
  double GetRadius(int t, int i);
  ReferenceTarget* GetRadiusId(int i) const;

  // --- The trim protocol. ---

  // The trim type of side 1 for side 1, of side 0 for any other value.
  virtual Kx::TrimType TrimType(int side) const;
  // 1 for every side.
  virtual int CanTrim(int side) const;
  // Trims input side + 1 with type (TrimNone untrims it): the trimmed surface is made or removed through
  // the model, or only the type changes. Success also when nothing changes; Failure, nothing changed,
  // for sides other than 0 and 1 or when the model cannot trim.
  virtual Kx::Status TrimSurface(int side, Kx::TrimType type);
  // The trimmed surface of side (null when untrimmed, or when the model no longer holds it as this
  // fillet's trim).
  KxSurface* TrimmedSurface(int side) const;
  // The fillet's kernel trim curve of the input whose chain holds surface, after bringing the fillet up
  // to date at t (valid narrowed by the fillet's validity); *type := that side's trim type. Owned by the
  // fillet, good until its next build. Null for other surfaces.
  ZqCurve* SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type, Interval& valid) override;

  // --- Overrides. ---

  KxRuntimeTypeable* Copy() const override;
  // The fillet of both inputs' kernel surfaces at t; its trim curves replace the previous ones. Null
  // when an input cannot be built (the caller's interval untouched) or the kernel refuses.
  ZqSurface* ComputeSurface(int t, Interval& valid) override;
  // Each input's point at its seed and at the middle of its untrimmed box; 0 when an input cannot be
  // built.
  int GetCornerPoints(int t, TqGePoint3d& p1, TqGePoint3d& p2, TqGePoint3d& p3, TqGePoint3d& p4) override;
  // Reached from this fillet, an input or a trimmed surface it made: adds all of them and walks on.
  void CollectConnectedSurfaces(KxObjectIdSet& set) override;
  // The trimmed surfaces and what they copy with, then the closure over references.
  Kx::Status CopyAlsoIdSet(KxObjectIdSet& set) override;
  // The trimmed surfaces mapped to their copies (unmapped: untrimmed), then the references.
  int RemapReferences(KxIdToIdMap& map, BOOL notify) override;
  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  // 0: the fillet facade (cached); others as every surface.
  KxUIObject* UIObject(int kind) override;

  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  // Anything of another kind (a damaged file) leaves the slot empty.
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  HostClassId ClassID() override;
  WStr ClassName() override;
  uint32_t SuperClassID() override;

  IOResult Save(ISave* isave) override;
  // The surface chunks, then 1000 or any other chunk (skipped). A short or damaged chunk, or a trim type
  // out of range, gives IOResultError with the own fields unchanged.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  int InputSlot() { return KxSurface::ReferenceSlotCount(); }
  KxReal* Radius(int i) const;

  ReferenceTarget* m_trimmed[2] = {nullptr, nullptr};
  Kx::TrimType m_trimType[2] = {Kx::TrimNone, Kx::TrimNone};
  KxSurface* m_input[2] = {nullptr, nullptr};
  KxReal* m_radius[2] = {nullptr, nullptr};
  TqGePoint2d m_seed[2];
  std::unique_ptr<ZqCurve> m_trimCurve[2];
  ReferenceTarget* m_wholeId[2] = {nullptr, nullptr};
  int32_t m_cubic = 0;
};
