// KxUVLoftSurface (type 415): the dependent surface through a network of curves, a list of U curves
// and a list of V curves crossing them; the kernel's curve-network builder makes one surface from both
// families. It rebuilds when any curve changes and builds nothing unless both lists hold two curves
// or more, every one with geometry, and the curves meet.
//
// Its whole state is the two id lists, held in one two-list KxObjectIdArrayArray (list 0 U, list 1 V).
// References: the KxSurface references, then flat entry k (the U curves first, then the V curves) at
// ReferenceSlotCount() of the surface level + k. Inserting or removing a U curve moves every V curve to
// another reference, so every list edit releases every curve reference and takes them all again.
//
// Saved data: the surface chunks, then 1001 {the container's chunk 1234}. Undo snapshot: the surface
// state, then the container's chunk 1234.
#pragma once

#include "core/KxExport.h"
#include "core/KxObjectIdArrayArray.h"
#include "surfaces/KxSurface.h"

class KxCurve;

constexpr unsigned short kKxUVLoftChunk = 1001;

class KX_API KxUVLoftSurface : public KxSurface {
  KX_RUNTIME_TYPE(KxUVLoftSurface, KxSurface, Kx::KxUVLoftSurfaceType)

 public:
  // List directions of the lofted-surface facade.
  static constexpr int kUList = 0;
  static constexpr int kVList = 1;

  // Loading form: both lists empty; no registration.
  KxUVLoftSurface();
  // Registers with model under 415; both lists empty.
  explicit KxUVLoftSurface(KxModel* model);
  // The surface part and the same ids (no references taken).
  KxUVLoftSurface(const KxUVLoftSurface& other);
  KxUVLoftSurface& operator=(const KxUVLoftSurface& other);
  ~KxUVLoftSurface() override;

  // --- The curve lists (the lofted-surface facade forwards here). Each edit records undo, re-takes
  // every curve reference and invalidates the geometry. ---

  // Failure, nothing changed, for a null curve or one that depends on this surface.
  Kx::Status AppendUCurve(KxCurve* c);
  Kx::Status AppendVCurve(KxCurve* c);
  // As append at position index (0 to the list's count); Failure, nothing changed, outside it.
  Kx::Status InsertUCurve(KxCurve* c, int index);
  Kx::Status InsertVCurve(KxCurve* c, int index);
  // Removes entry index (the curve stays in the model); no minimum is kept. Failure outside the list.
  Kx::Status DeleteUCurve(int index);
  Kx::Status DeleteVCurve(int index);
  int UCurveCount() const { return m_lists.ElementCount(kUList); }
  int VCurveCount() const { return m_lists.ElementCount(kVList); }
  // Entry i as a curve of the model; null outside the list or for an entry that is not a curve.
  KxCurve* GetUCurve(int i);
  KxCurve* GetVCurve(int i);
  // Adds the iso-curve the surface of time t has at param (a U parameter for a U curve, a V parameter
  // for a V curve) as a new CV curve of the model, inserted into that list where the kernel places it;
  // index := its position. Failure, nothing changed, when the surface has no shape at t, an entry of
  // the list has no geometry, the list has fewer than two curves or the kernel refuses.
  Kx::Status InsertRefineUCurve(int t, double param, int& index);
  Kx::Status InsertRefineVCurve(int t, double param, int& index);
  // The container itself (ids in flat order).
  const KxObjectIdArrayArray& Lists() const { return m_lists; }

  // --- Overrides. ---

  KxRuntimeTypeable* Copy() const override;
  // The curve-network surface of both lists' kernel curves at t; null when an entry is not a curve or
  // has no geometry, a list holds fewer than two curves, or the kernel refuses (curves that do not
  // meet). valid is narrowed by every curve read.
  ZqSurface* ComputeSurface(int t, Interval& valid) override;
  // From the U curves: p1 and p4 the first's ends (p4 at its middle when closed), p2 and p3 the last's
  // (p3 at its middle when its end meets p2, p1 or p4). 0 when a U entry has no geometry or there are
  // no U curves.
  int GetCornerPoints(int t, TqGePoint3d& p1, TqGePoint3d& p2, TqGePoint3d& p3, TqGePoint3d& p4) override;
  // Every entry in flat order (U curves, then V curves).
  KxObjectIdSet InputCurveSet() override;
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  int DeletedByDeletingDependents() override { return 1; }
  // Every entry of either list naming the parent goes; the surface stays whatever is left.
  void DependentBeingDeleted(int t, ReferenceTarget* parent) override;
  // 0 and 42: the UV-loft facade (cached); other codes as every surface.
  KxUIObject* UIObject(int which) override;

  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  // A curve slot takes a curve or null within the flat list; anything else is refused.
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  WStr ClassName() override;
  uint32_t SuperClassID() override;
  IOResult Save(ISave* isave) override;
  // The surface chunks, then the next chunk whatever its id, holding the container's layout: two lists
  // whose counts add up to the flat count. The ids come back through the reference slots (the file's
  // own id list is only checked). A damaged layout fails with the lists unchanged.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  int Base() { return KxSurface::ReferenceSlotCount(); }
  bool Acceptable(KxCurve* c);
  // Drops every curve reference, keeping the ids in the lists.
  void ReleaseCurveReferences();
  // Takes a reference to every entry again, at its flat position.
  void RestoreCurveReferences();
  // The release, the list change, the restore, bracketed by the undo record and the invalidation.
  Kx::Status InsertInto(int list, KxCurve* c, int index);
  Kx::Status DeleteFrom(int list, int index);
  KxCurve* CurveAt(int list, int i);
  Kx::Status InsertRefine(int list, int t, double param, int& index);

  KxObjectIdArrayArray m_lists{2};
};
