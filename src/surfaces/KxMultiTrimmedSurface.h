// KxMultiTrimmedSurface (type 419): a surface cut once by an ordered list of trim-curve generators,
// chained by the kernel into one cut, with one trim type for the whole list (keep, or keep the other
// side); the generators' own trim types are not read. Like the trimmed surface it takes its base
// surface's place in the model and keeps the base as a hidden input it owns; without generators it has
// no geometry. A deleted generator leaves the list, as does one replaced by a curve that does not lie
// on a surface; the base surface deleted deletes this surface.
//
// References: the surface's, then the base surface, then generator k at base + 1 + k. The list is
// edited through Append/Insert/DeleteTrimCurveGenerator (each one undo record and invalidation) and
// through the list facade (KxUIMultiTrimmedSurface).
//
// Saved data: the surface chunks, then 1010 {int32 generator count; int32 trim type}; older files hold
// the same two values under 1000. The references are saved by the host.
#pragma once

#include <cstdint>
#include <vector>

#include "core/KxExport.h"
#include "surfaces/KxSurface.h"

class KxCurve;
class KxUIMultiTrimmedSurface;

constexpr unsigned short kKxMultiTrimmedSurfaceChunk = 1010;
constexpr unsigned short kKxMultiTrimmedSurfaceOlderChunk = 1000;
// Facade kind of the generator-list facade.
constexpr int kKxMultiTrimmedListFacade = 0x19025;
// More generators than this in a file is damage: a load refuses it rather than allocating the list.
constexpr int32_t kKxMaxTrimCurveGenerators = 1 << 16;

class KX_API KxMultiTrimmedSurface : public KxSurface {
  KX_RUNTIME_TYPE(KxMultiTrimmedSurface, KxSurface, Kx::KxMultiTrimmedSurfaceType)

 public:
  // Loading form: no base surface, no generators, trim type keep.
  KxMultiTrimmedSurface();
  // Registers with model under 419 and puts this surface in surface's place: surface's name, surface
  // properties and owners move to it, the listeners and surface's dependents hear of the replacement,
  // surface becomes hidden and owned by this surface. No undo record of its own.
  KxMultiTrimmedSurface(KxModel* model, KxSurface* surface);
  // The surface part; the same base surface and generators, the trim type; no facade.
  KxMultiTrimmedSurface(const KxMultiTrimmedSurface& other);
  KxMultiTrimmedSurface& operator=(const KxMultiTrimmedSurface& other);
  ~KxMultiTrimmedSurface() override;

  KxSurface* BaseSurface() const { return m_base; }
  // The base surface's root; null without a base.
  KxSurface* WholeSurface() override;

  Kx::TrimType TrimType() const { return m_trimType; }
  // Undo record, store, geometry invalidation; Success at once for the current type, Failure for a
  // value that is no trim type.
  Kx::Status SetTrimType(Kx::TrimType type);

  int TrimCurveGeneratorCount() const { return static_cast<int>(m_generators.size()); }
  // Entry i; null outside the list.
  KxCurve* GetTrimCurveGenerator(int i) const;
  // Each one undo record and geometry invalidation. Failure, nothing changed, for an index outside
  // 0..count (insertion; count appends) or 0..count - 1 (deletion), or a curve this surface cannot take
  // (null, or built on this surface).
  Kx::Status AppendTrimCurveGenerator(KxCurve* curve);
  Kx::Status InsertTrimCurveGenerator(KxCurve* curve, int index);
  Kx::Status DeleteTrimCurveGenerator(int index);

  // --- Overrides. ---

  KxRuntimeTypeable* Copy() const override;
  // The base's kernel surface at t cut by every generator's curve for it, chained into one cut; a
  // generator slot left empty is skipped. Null without generators, without a base surface, when a
  // generator answers nothing or the kernel leaves nothing.
  ZqSurface* ComputeSurface(int t, Interval& valid) override;
  // The base surface's display (as the trimmed surface's).
  ZqMesh* ComputeErrorMesh(int t) override;
  PolyShape* ComputeErrorIsoLinePolyShape(int t) override;
  // 0: a cached copy of the base's facade; 42: the root's own; the list kind: the cached list facade;
  // 420 as every surface; others null.
  KxUIObject* UIObject(int kind) override;
  // The root is made free (the list stays on its replacement).
  ReferenceTarget* MakeNonDependent(int t) override;
  int DeletedByDeletingDependents() override { return 1; }

  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  // Each generator and what moves with it, then the base and what moves with it.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  Kx::Status NonDependentCopyAlsoIdSet(KxObjectIdSet& set) override;
  Kx::Status DeleteAlsoIdSet(KxObjectIdSet& alsoDelete, KxObjectIdSet& owned) override;
  // The base stops being owned by this surface and is shown again.
  void PrepareForDelete(int t) override;
  void ReleaseOwnership(int, ReferenceTarget*) override {}
  int RemapReferences(KxIdToIdMap& map, BOOL notify) override;

  void DependentBeingDeleted(int t, ReferenceTarget* object) override;
  void ObjectReplaced(int t, ReferenceTarget* old, ReferenceTarget* successor) override;
  void UnTrimReplaced(ReferenceTarget* sender, ReferenceTarget* successor) override;
  // The base re-pointed to its replacement; a trimmed generator that was untrimmed is replaced by the
  // curve it cut.
  void ReplaceRefs(ReferenceTarget* old, ReferenceTarget* successor) override;

  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  // Past the list's end a curve appends (the list grows to reach the slot, up to
  // kKxMaxTrimCurveGenerators); emptying the last slot shortens the list to its last generator. A base
  // that is not a surface or a generator that is not a curve is refused.
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  WStr ClassName() override;
  uint32_t SuperClassID() override;

  IOResult Save(ISave* isave) override;
  // A count outside 0..kKxMaxTrimCurveGenerators or a trim type that is none fails the load.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  int BaseSlot() { return KxSurface::ReferenceSlotCount(); }
  int GeneratorSlot(int k) { return KxSurface::ReferenceSlotCount() + 1 + k; }
  bool CanTake(ReferenceTarget* candidate);
  // Undo record already made: every generator reference deleted, the list re-laid as list, each
  // re-referenced, geometry invalidation.
  void Relay(const std::vector<KxCurve*>& list);
  // Reads {count, trim type} of chunk 1010 or 1000.
  IOResult LoadCountAndType(ILoad* iload);

  KxSurface* m_base = nullptr;
  Kx::TrimType m_trimType = Kx::TrimKeep;
  std::vector<KxCurve*> m_generators;
  KxUIMultiTrimmedSurface* m_listFacade = nullptr;
};
