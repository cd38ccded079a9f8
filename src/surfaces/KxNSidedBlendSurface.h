// KxNSidedBlendSurface (type 416): the dependent surface filling three or four boundaries, each a curve
// or an edge of a surface; the kernel's N-sided builder makes one surface meeting them all (a surface
// edge with tangent continuity). It rebuilds when a boundary changes.
//
// The boundaries sit in list 0 of a two-list KxObjectIdArrayArray (list 1 stays empty) with, beside
// each, the surface edge it stands for (a default edge id for a curve). Every list edit changes both at
// the same position. References: the KxSurface references, then boundary k at ReferenceSlotCount() of
// the surface level + k, re-taken as a whole on every edit (KxListReferences.h). Deleting a boundary
// makes the blend a free CV surface of its shape, as any dependent surface.
//
// Saved data: the surface chunks, then 1001 {the container's chunk 1234; one edge-id chunk per
// boundary}. Undo snapshot: the surface state, then the same chunk.
#pragma once

#include "core/KxExport.h"
#include "core/KxObjectIdArrayArray.h"
#include "host/Tab.h"
#include "kernel/ZqSurfaceEdgeId.h"
#include "surfaces/KxSurface.h"

class KxCurve;

constexpr unsigned short kKxNSidedBlendChunk = 1001;

class KX_API KxNSidedBlendSurface : public KxSurface {
  KX_RUNTIME_TYPE(KxNSidedBlendSurface, KxSurface, Kx::KxNSidedBlendSurfaceType)

 public:
  // Loading form: no boundaries; no registration.
  KxNSidedBlendSurface();
  // Registers with model under 416; no boundaries.
  explicit KxNSidedBlendSurface(KxModel* model);
  // The surface part, the same ids and the edge ids (no references taken).
  KxNSidedBlendSurface(const KxNSidedBlendSurface& other);
  KxNSidedBlendSurface& operator=(const KxNSidedBlendSurface& other);
  ~KxNSidedBlendSurface() override;

  // --- The boundary list (the lofted-surface facade forwards here). Each edit records undo, re-takes
  // every boundary reference and invalidates the geometry; Failure, nothing changed, for a null input,
  // one that depends on this surface, or an index outside 0 to count (insert) or count - 1 (delete). ---

  // A curve boundary, with a default edge id.
  Kx::Status AppendCurve(KxCurve* c);
  // The edge of surface s as a boundary.
  Kx::Status AppendCurve(KxSurface* s, ZqSurfaceEdgeId edge);
  Kx::Status InsertCurve(KxCurve* c, int index);
  Kx::Status InsertCurve(KxSurface* s, ZqSurfaceEdgeId edge, int index);
  Kx::Status DeleteCurve(int index);

  int CurveCount() const { return m_lists.ElementCount(0); }
  // Boundary i as a curve; null for a surface boundary or outside the list.
  KxCurve* GetCurve(int i);
  // Boundary i as a surface; null for a curve boundary or outside the list.
  KxSurface* GetSurface(int i);
  using KxSurface::GetSurface;
  // Edge id i; the default id outside the list.
  ZqSurfaceEdgeId GetEdgeId(int i) const;

  // --- Overrides. ---

  KxRuntimeTypeable* Copy() const override;
  // The kernel blend of the boundaries' kernel curves and surfaces at t with the edge ids of the
  // boundaries passed (entries that are neither curves nor surfaces are left out with their edge ids);
  // null with fewer than 3 entries (valid untouched), when a boundary has no geometry, when other than 3
  // or 4 boundaries remain, or when the kernel refuses. valid is narrowed by every boundary read.
  ZqSurface* ComputeSurface(int t, Interval& valid) override;
  // The first four distinct end points of the boundaries in order (surface edges through their edge
  // curves). 0 with fewer, or when a surface boundary has no geometry.
  int GetCornerPoints(int t, TqGePoint3d& p1, TqGePoint3d& p2, TqGePoint3d& p3, TqGePoint3d& p4) override;
  // Every boundary's id, then what that boundary adds.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  int DeletedByDeletingDependents() override { return 1; }
  // Reached from this surface or from a boundary in the set: adds itself and every surface boundary
  // (walking on through each), then the walk goes on to the dependents.
  void CollectConnectedSurfaces(KxObjectIdSet& set) override;
  // 0 and 42: the N-sided blend facade (cached); other codes as every surface.
  KxUIObject* UIObject(int which) override;

  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  // A boundary slot takes a curve, a surface or null within the list; anything else is refused.
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  WStr ClassName() override;
  uint32_t SuperClassID() override;
  IOResult Save(ISave* isave) override;
  // The surface chunks, then the next chunk whatever its id: the container's layout (one list of
  // boundaries, the second empty) and one edge id per boundary. The boundaries come back through the
  // reference slots. A damaged chunk fails with the lists unchanged.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  int Base() { return KxSurface::ReferenceSlotCount(); }
  bool Acceptable(KxObject* input);
  Kx::Status Insert(KxObject* input, ZqSurfaceEdgeId edge, int index);
  KxObject* InputAt(int i);
  IOResult WriteBody(ISave* isave) const;
  IOResult ReadEdges(ILoad* iload, int n, Tab<ZqSurfaceEdgeId>& edges) const;

  KxObjectIdArrayArray m_lists{2};
  Tab<ZqSurfaceEdgeId> m_edges;
};
