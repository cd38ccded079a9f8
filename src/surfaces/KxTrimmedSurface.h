// KxTrimmedSurface (type 414): a surface cut by one trim-curve generator. It references the surface it
// cuts (its whole surface: the root surface, or the next trimmed surface down a chain) and the
// generator, an object that, asked for a surface of its chain, answers a kernel trim curve and how it
// trims (SurfaceTrimCurve). Every build asks the generator again, so the cut follows it.
//
// The model puts a trimmed surface in its whole surface's place (KxModel::UnTrimReplaceSurface): the
// whole surface stays hidden (has been trimmed), owned by it, and it takes the whole surface's name,
// owners and surface properties. Trimming the same surface again puts the new trimmed surface under
// the older ones: root <- newest <- ... <- oldest, the oldest being what the rest of the model sees.
// Removing a trim (KxModel::TrimReplaceSurface: the generator's type back to none, or the generator
// deleted or replaced by a curve that cannot trim) puts its whole surface back. Deleting the whole
// surface deletes the trimmed surface; deleting the trimmed surface deletes the hidden whole surface
// unless something else owns it. Where it cannot be built it shows its whole surface as its error
// display.
//
// Its facade is a copy of the whole surface's facade told to show this surface; it is kept across
// invalidations (a client's pointer to it stays good) and replaced only when the chain's root changes.
//
// Saved data: the surface chunks only; both references are saved by the host.
#pragma once

#include "core/KxExport.h"
#include "surfaces/KxSurface.h"

class KxUISurface;

class KX_API KxTrimmedSurface : public KxSurface {
  KX_RUNTIME_TYPE(KxTrimmedSurface, KxSurface, Kx::KxTrimmedSurfaceType)

 public:
  // Loading form: no whole surface, no generator.
  KxTrimmedSurface();
  // Registers with model under 414, references whole and generator, takes whole's name and surface
  // properties. Owners and flags are the model's to move (UnTrimReplaceSurface).
  KxTrimmedSurface(KxModel* model, KxSurface* whole, KxObject* generator);
  // The surface part; the same whole surface and generator (the model's copies re-point them).
  KxTrimmedSurface(const KxTrimmedSurface& other);
  KxTrimmedSurface& operator=(const KxTrimmedSurface& other);
  ~KxTrimmedSurface() override;

  // The immediate input (the whole-surface reference); WholeSurface is the chain's root (null without
  // an input).
  KxSurface* BaseSurface() const { return m_whole; }
  KxSurface* WholeSurface() override;
  KxObject* TrimCurveGenerator() const { return m_generator; }
  // Undo record, generator := generator, geometry invalidation. Failure, nothing changed, for this
  // surface itself or an object built on it.
  Kx::Status SetTrimCurveGenerator(KxObject* generator);

  // --- Shared with the multi-trimmed surface. ---

  // A new mesh copying from's view mesh at t, or when it has none its error mesh; empty when neither
  // exists; null only without from or memory.
  static ZqMesh* CopyViewMesh(KxSurface* from, int t);
  // A new shape copying from's iso-lines at t, or else its error outline; empty when neither exists.
  static PolyShape* CopyIsoLines(KxSurface* from, int t);
  // A new copy of from's facade of that kind showing display, or null when from has none.
  static KxUISurface* CopyFacade(KxSurface* from, int kind, KxSurface* display);
  // Whether a cached facade still shows the root of a chain whose input is now input.
  static bool FacadeShowsRootOf(KxUIObject* facade, KxSurface* input);

  // --- Overrides. ---

  KxRuntimeTypeable* Copy() const override;
  // The whole surface's kernel surface at t cut by the generator's curve for it: null when either is
  // missing or the kernel leaves nothing (valid narrowed by what was read, a null result's included).
  ZqSurface* ComputeSurface(int t, Interval& valid) override;
  ZqMesh* ComputeErrorMesh(int t) override;
  PolyShape* ComputeErrorIsoLinePolyShape(int t) override;
  // 0 and 42: one cached copy of the whole surface's facade of that kind; others as every surface.
  KxUIObject* UIObject(int kind) override;
  // The root is made free (the chain stays on its replacement); null when about to be deleted.
  ReferenceTarget* MakeNonDependent(int t) override;

  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  // The whole surface, then what it moves with (down the chain to the root's answer).
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  // The whole surface and the generator.
  Kx::Status NonDependentCopyAlsoIdSet(KxObjectIdSet& set) override;
  // The whole surface goes with it unless another owner keeps it.
  Kx::Status DeleteAlsoIdSet(KxObjectIdSet& alsoDelete, KxObjectIdSet& owned) override;
  // A whole surface that outlives this one (another owner keeps it) is shown again.
  void PrepareForDelete(int t) override;
  // The references re-pointed; the whole surface is hidden again.
  int RemapReferences(KxIdToIdMap& map, BOOL notify) override;

  // The generator deleted: the trim is removed. The whole surface deleted: this surface goes too.
  void DependentBeingDeleted(int t, ReferenceTarget* object) override;
  // The generator replaced by a curve that cannot trim removes the trim; by a curve that trims surfaces
  // (KxSurfaceTrimmer) hands this surface and the old generator's trim type over to it, which stays
  // the generator. The whole surface replaced: the replacement is hidden (the reference moves to it).
  void ObjectReplaced(int t, ReferenceTarget* old, ReferenceTarget* successor) override;
  // The whole surface got a trimmed successor: this surface now cuts that one.
  void UnTrimReplaced(ReferenceTarget* sender, ReferenceTarget* successor) override;
  // A trimmed parent was removed and its input put back: the whole surface (or the generator) is
  // re-pointed to it; a whole surface without a live replacement deletes this surface.
  void ReplaceRefs(ReferenceTarget* old, ReferenceTarget* successor) override;
  void CollectConnectedSurfaces(KxObjectIdSet& set) override;

  // The channel set, the generator; the whole surface is not shown under this one.
  ReferenceTarget* AnimGraphChildAt(int i) override;
  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  // A whole surface that is not a surface, or a generator that is not a model object, is refused.
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  WStr ClassName() override;
  uint32_t SuperClassID() override;

 private:
  int WholeSlot() { return KxSurface::ReferenceSlotCount(); }
  int GeneratorSlot() { return KxSurface::ReferenceSlotCount() + 1; }
  // Whether candidate may become an input: not this surface and not built on it.
  bool CanTake(ReferenceTarget* candidate);

  KxSurface* m_whole = nullptr;
  KxObject* m_generator = nullptr;
};
