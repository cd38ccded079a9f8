// KxCapSurface (type 413): a dependent surface closing an opening. Its input is a closed boundary: a
// curve of the model or an edge of a surface (a surface and a kernel edge id, whose boundary curve is
// made for each use). A normalised start parameter picks the seam on the boundary. The kernel caps a
// planar boundary with a plane sheet and any other with a plate sheet, both trimmed by the boundary.
//
// When the input surface is replaced by another surface the edge id moves to the successor's
// corresponding edge; the cap takes part in the connected-surface walk. Where it cannot be built, its
// error display runs through four points of the boundary.
//
// References after the surface base's: the input. Saved data: the surface chunks, then 2600 {2601
// {f64 start}; edge id}. Older files carry 2500 {f64 start; edge id} or 2000 {edge id}. Undo snapshot:
// the surface state, 2601 {start}, the edge id.
#pragma once

#include "core/KxExport.h"
#include "kernel/ZqSurfaceEdgeId.h"
#include "surfaces/KxSurface.h"

class KxCurve;
class ZqCurve;

constexpr unsigned short kKxCapSurfaceChunk = 2600;
constexpr unsigned short kKxCapSurfaceStartChunk = 2601;
constexpr unsigned short kKxCapSurfaceOlderChunk = 2500;
constexpr unsigned short kKxCapSurfaceOldestChunk = 2000;

class KX_API KxCapSurface : public KxSurface {
  KX_RUNTIME_TYPE(KxCapSurface, KxSurface, Kx::KxCapSurfaceType)

 public:
  // Loading form: no input, default edge id, start 0.
  KxCapSurface();
  // Registers with model under 413 and references the input; start 0.
  KxCapSurface(KxModel* model, KxSurface* surface, ZqSurfaceEdgeId edge);
  KxCapSurface(KxModel* model, KxCurve* curve);
  // The surface part, the same input, the edge id and the start; no registration.
  KxCapSurface(const KxCapSurface& other);
  KxCapSurface& operator=(const KxCapSurface& other);
  ~KxCapSurface() override;

  KxObject* InputObject() const { return m_input; }
  // The input as a curve; null when it is a surface or missing.
  KxCurve* InputCurve() const;
  // edge := the stored edge id; the input as a surface, null when it is a curve or missing.
  KxSurface* InputSurface(ZqSurfaceEdgeId& edge) const;
  // Undo record, input := curve (the edge id stays), geometry invalidation. Failure, nothing changed,
  // for a curve built on this cap.
  Kx::Status SetInputCurve(KxCurve* curve);
  // Undo record, input := surface, edge id := edge, geometry invalidation. Failure, nothing changed,
  // for this cap or a surface built on it.
  Kx::Status SetInputSurface(KxSurface* surface, ZqSurfaceEdgeId edge);
  // p clamped to [0, 1]; undo record, store, geometry invalidation. Failure, nothing changed, for a p
  // that is not finite.
  Kx::Status SetInputStartParameter(double p);
  double InputStartParameter() const { return m_start; }

  // --- Overrides. ---

  KxRuntimeTypeable* Copy() const override;
  // The kernel cap of the boundary at t, seamed at the start; null without a boundary or when the
  // kernel refuses (the caller's interval then stays as it was).
  ZqSurface* ComputeSurface(int t, Interval& valid) override;
  // The boundary's points at 0.2, 0.4, 0.6 and 0.8 of its range; 0 without a boundary.
  int GetCornerPoints(int t, TqGePoint3d& p1, TqGePoint3d& p2, TqGePoint3d& p3, TqGePoint3d& p4) override;
  // An input surface replaced by a surface: the edge id moves to the successor's corresponding edge.
  void ObjectReplaced(int t, ReferenceTarget* old, ReferenceTarget* successor) override;
  // Reached from this cap or its input: adds this cap and a surface input, walks on through the input
  // and to the dependents; leaves the set again when it has been trimmed.
  void CollectConnectedSurfaces(KxObjectIdSet& set) override;
  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  // A free CV surface of the cap's base under its boundary's trim, in the cap's place; a shape that is
  // no trimmed sheet as every surface. Null, the cap kept, without a shape at t.
  ReferenceTarget* MakeNonDependent(int t) override;
  // 0: the cap facade (cached); others as every surface.
  KxUIObject* UIObject(int kind) override;

  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  // An input that is neither a surface nor a curve (a damaged file) leaves the slot empty.
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  HostClassId ClassID() override;
  WStr ClassName() override;
  uint32_t SuperClassID() override;

  IOResult Save(ISave* isave) override;
  // The surface chunks, then 2600, 2500, 2000 or any other chunk (skipped). A short or damaged chunk
  // gives IOResultError with the own fields unchanged.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  // The boundary at t, read with valid: the input curve's kernel curve (owned by it) or a new curve of
  // the input surface's edge (owned := true: the caller deletes it). Null without one.
  ZqCurve* Boundary(int t, Interval& valid, bool& owned);
  int InputSlot() { return KxSurface::ReferenceSlotCount(); }
  Kx::Status SetInput(KxObject* input, const ZqSurfaceEdgeId* edge);

  KxObject* m_input = nullptr;
  ZqSurfaceEdgeId m_edge;
  double m_start = 0.0;
};
