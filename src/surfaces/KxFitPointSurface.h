// KxFitPointSurface (type 404): the surface that passes through a u-by-v grid of points of the model.
// The kernel interpolates the points' positions at the time asked; the surface may be closed in U or
// V (the first row or column is fitted again after the last), and an own transform places the fitted
// surface (the points stay where they are). Users move the points and the surface follows; the model's
// surface conversion, break and join build it from positions.
//
// Unlike a CV surface's vertices, the points are host references of the surface: reference b is the
// transform and reference b + 1 + i + j * nU is point (i, j) (b = KxSurface::ReferenceSlotCount()), so
// a moved point invalidates the surface through the reference and a deleted point makes it a free CV
// surface of its last shape. Each point lists the surface as an owner and is flagged auto-created by it,
// so the points go with the surface unless something else owns them. The free points among them are
// the editable points (U outer, V inner, each once). A rebuild reads again only the points that sent a
// change since the last one (while the time asked lies in the positions' validity), so moving one point
// of a large grid costs the fit, not a walk over every point object.
//
// Edits (KxFitPointSurfaceEdits.cpp) insert and remove rows and columns, extend the surface at an edge
// (a new surface replaces this one), unfuse points and hand out the split grids of a break. Every edit
// asks the kernel first and records undo only once the kernel agreed, so a refused edit records
// nothing; re-laying the grid drops every point reference before any point is released.
//
// Chunks (after the surface's): 1000 {2010 {int32 nU, nV, closed in U, closed in V}}; older files 1000
// {2000 {int32 nU, nV}} (both open). Undo snapshot: the surface state, int32 nU, nV, closed U, closed V.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/KxExport.h"
#include "core/KxObjectId2dArray.h"
#include "core/KxObjectIdArray.h"
#include "core/KxObjectIdSet.h"
#include "curves/KxFitPointList.h"
#include "geom/TqArray.h"
#include "geom/TqGePoint2d.h"
#include "geom/TqGePoint3d.h"
#include "params/KxPoint.h"
#include "surfaces/KxSurface.h"

class KxTransform;
struct SetXFormPacket;

constexpr unsigned short kKxFitPointSurfaceChunk = 1000;
constexpr unsigned short kKxFitPointSurfaceGridChunk = 2010;
constexpr unsigned short kKxFitPointSurfaceOlderGridChunk = 2000;

class KX_API KxFitPointSurface : public KxSurface, public KxPointGridOwner {
  KX_RUNTIME_TYPE(KxFitPointSurface, KxSurface, Kx::KxFitPointSurfaceType)

 public:
  // The most grid positions a scene file or snapshot may announce (the grid is sized from the counts
  // before the references arrive).
  static constexpr long long kMaxLoadedPoints = 1 << 22;

  // Loading form: an empty 4 x 4 grid, no transform, open; no registration.
  KxFitPointSurface();
  // Registers with model and makes an identity transform; the grid takes the existing points, entry
  // i + j * nU being point (i, j); each point gets the surface as owner and is flagged auto-created.
  // Entries that are not points leave their positions empty (the surface then has no shape); counts
  // asking for more entries than points holds give an empty grid.
  KxFitPointSurface(KxModel* model, int nU, int nV, const KxObjectIdArray& points);
  // The same through new free points at positions, which run U-major: entry i * nV + j is point (i, j).
  KxFitPointSurface(KxModel* model, int nU, int nV, const TqArray<TqGePoint3d>& positions);
  // The surface part, then AssignFrom(other, 0): the same transform and points, both flags.
  KxFitPointSurface(const KxFitPointSurface& other);
  KxFitPointSurface& operator=(const KxFitPointSurface& other);
  ~KxFitPointSurface() override;
  // With deep also the surface part; the same transform object, both closed flags and the same point
  // ids in a grid of the source's size; the editable set is rebuilt on its next use.
  void AssignFrom(const KxFitPointSurface& source, int deep);

  // --- The grid. ---

  int NumU() const;
  int NumV() const;
  // out := the point grid. Success.
  Kx::Status GetPointArray(KxObjectId2dArray& out) const;
  const KxObjectId2dArray& GetPointArray() const override { return m_points; }
  // The id at (i, j); null outside the grid.
  ReferenceTarget* PointIdAt(int i, int j) const;
  ReferenceTarget* GetTransformId() const;
  int IsClosedInU() const { return m_closedU; }
  int IsClosedInV() const { return m_closedV; }
  // The same flag: Success at once; otherwise undo, store, geometry invalidation, Success.
  Kx::Status SetClosedInU(int closed);
  Kx::Status SetClosedInV(int closed);
  // The free points of the grid (type 201), U outer, each once.
  int EditablePointCount();
  // The id of editable point k; null outside [0, EditablePointCount()).
  ReferenceTarget* EditablePointId(int k);
  // Its position at t; the origin outside the range or when it has none.
  TqGePoint3d EditablePoint(int t, int k);

  // --- Edits (KxFitPointSurfaceEdits.cpp). Each answers Failure, changing and recording nothing, when
  // it is refused or the kernel cannot do it. ---

  // Rows (columns) that may still be removed: nU - 2 (nV - 2), never below 0.
  int PointsOverUMinimum() const;
  int PointsOverVMinimum() const;
  // The number of grid positions holding point.
  int PointUseCount(ReferenceTarget* point) const;
  // Every position holding point gets a new free point at point's position at t. Failure when point is
  // not used or has no position at t.
  Kx::Status UnFusePoint(int t, ReferenceTarget* point);
  // A new row (column) of free points on the surface of time t at the kernel parameter u (v), before
  // the row the kernel names; every old point keeps its place. Failure without a surface at t, or for
  // a parameter off the grid's rows or on one of them.
  Kx::Status InsertUPoint(int t, double u);
  Kx::Status InsertVPoint(int t, double v);
  // Removes row i (column j); its points are released unless a kept position still holds them.
  // Failure for an index outside the grid or a grid of two rows (columns).
  Kx::Status RemoveUPoint(int i);
  Kx::Status RemoveVPoint(int j);
  // A new fit-point surface one row or column larger, reaching distance beyond the edge of the placed
  // surface of time t nearest the kernel parameter point uv, replaces this one in the model (name,
  // owners, persistent id and surface properties go over; this surface's own points go with it).
  // Failure without a surface at t or when the kernel cannot extend it.
  Kx::Status Extend(int t, TqGePoint2d uv, double distance);
  // The two grids of positions (U-major, world space at t) of a break at the kernel parameter u (v):
  // the points before the break and the new row at u, then the new row and the points after it. 1, or
  // 0 with the outputs untouched without a surface at t or when the kernel gives no row strictly inside
  // the grid.
  int BreakPointsInU(int t, double u, TqArray<TqGePoint3d>& first, int& nU1, int& nV1,
                     TqArray<TqGePoint3d>& second, int& nU2, int& nV2);
  int BreakPointsInV(int t, double v, TqArray<TqGePoint3d>& first, int& nU1, int& nV1,
                     TqArray<TqGePoint3d>& second, int& nU2, int& nV2);
  // Whether every point of edge (0 row 0, 1 row nU - 1, 2 column 0, 3 column nV - 1; other numbers the
  // point (0, 0)) is shared with the surface other.
  int EdgeSharedWith(ReferenceTarget* other, int edge);

  // --- Overrides. ---

  KxRuntimeTypeable* Copy() const override;
  // The fit through the points' positions at t (row 0 again after the last row when closed in U,
  // column 0 when closed in V), then placed by the transform; null while a position is missing or
  // when the kernel refuses (coincident neighbours).
  ZqSurface* ComputeSurface(int t, Interval& valid) override;
  // The point grid as nU x nV vertices with two faces per cell (closed flags ignored); null while a
  // point is missing.
  ZqMesh* ComputeErrorMesh(int t) override;
  // One poly-line per row, then one per column, through the points.
  PolyShape* ComputeErrorIsoLinePolyShape(int t) override;
  // The surface's invalidation; the editable set follows the grid from the next use.
  void Invalidate(int stopIfInvalid) override;
  void CollectConnectedSurfaces(KxObjectIdSet& set) override;
  // Kind 0: the fit-point surface facade; other kinds as every surface.
  KxUIObject* UIObject(int which) override;

  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  // Undo, the transform moved (made when missing), geometry invalidation. Success.
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  // The transform at t; identity without one.
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;
  // The free points of the grid: transforming the surface moves them.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;

  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  WStr ClassName() override;
  uint32_t SuperClassID() override;

  // The surface chunks, then 1000 {2010 {nU, nV, closed U, closed V}}.
  IOResult Save(ISave* isave) override;
  // The surface part, then the next chunk: 2010 or the older 2000 inside it (other ids: an empty
  // grid). The grid is sized nU x nV and emptied for the references to come. A short chunk, negative
  // counts or a grid above kMaxLoadedPoints give IOResultError with nothing changed.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  // Resizes the grid (the ids come back through the undo of the reference changes), then invalidates
  // the surface and every point it holds.
  IOResult LoadState(ILoad* iload, BOOL callBase) override;
  // A geometry change sent by one of the points marks only its places for the next build; the
  // surface's own handling follows.
  RefResult HandleReferenceMessage(Interval changeInt, ReferenceTarget* sender, ChangePart& part,
                                   MessageCode message) override;

 private:
  int TransformSlot() { return KxSurface::ReferenceSlotCount(); }
  int FirstPointSlot() { return KxSurface::ReferenceSlotCount() + 1; }
  int Count() const { return m_points.Ids().Count(); }
  // The shared part of the two constructors: transform, grid sized, every point referenced.
  void Construct(int nU, int nV, const std::vector<ReferenceTarget*>& points);
  // The point objects of the grid (flat order), looked up again after any reference change.
  const std::vector<KxPoint*>& Resolved();
  // Forgets every position read: the next build reads every point.
  void ForgetPositions();
  // The places of the grid whose point sent a change (see m_known).
  void NotePointChange(ReferenceTarget* sender);
  KxPoint* PointAt(int k);
  // The positions at t of every point, U-major (own narrowed), row 0 again after the last row when
  // closeU, column 0 after the last column when closeV; false while a point has none.
  bool Positions(int t, Interval& own, TqArray<TqGePoint3d>& out, bool closeU, bool closeV);
  // The position of point id at t with a scratch interval; false without one.
  static bool PositionOf(ReferenceTarget* id, int t, TqGePoint3d& position);
  // A new free point at position, auto-created with this surface as owner.
  ReferenceTarget* NewPoint(const TqGePoint3d& position);
  // World positions of the placed surface at t taken back into the points' frame.
  bool Unplace(int t, TqArray<TqGePoint3d>& positions);
  // The placement at t applied to a point position.
  TqGePoint3d Placed(int t, const TqGePoint3d& p);
  const KxEditablePointSet& Editable();
  // Re-lays the grid as nU x nV from ids (flat i + j * nU): every reference dropped first, the grid
  // resized, every id referenced again, with the undo snapshots that give undo and redo the right sizes.
  // The caller has recorded undo; released are deleted through the model once nothing references them.
  void Relay(int nU, int nV, const std::vector<ReferenceTarget*>& ids,
             const std::vector<ReferenceTarget*>& released);
  Kx::Status InsertLine(bool inU, int t, double at);
  Kx::Status RemoveLine(bool inU, int index);
  int BreakPoints(bool inU, int t, double at, TqArray<TqGePoint3d>& first, int& nU1, int& nV1,
                  TqArray<TqGePoint3d>& second, int& nU2, int& nV2);
  IOResult ResizeFromCounts(int32_t nU, int32_t nV);

  KxEditablePointSet m_editable{Kx::KxNonDependentPointType};
  KxObjectId2dArray m_points{4, 4};
  KxTransform* m_transform = nullptr;
  int32_t m_closedU = 0;
  int32_t m_closedV = 0;
  std::vector<KxPoint*> m_resolved;
  bool m_resolvedStale = true;
  // The positions of the last build (flat order), valid over m_knownValid except at the places in
  // m_changed, whose points have sent a change since; a build reads only those again. A change from
  // anything else, a point used at several places or a new grid forgets them all.
  std::vector<TqGePoint3d> m_known;
  Interval m_knownValid;
  bool m_knownAll = false;
  std::vector<int> m_changed;
  // The place of each point (flat index), and the points used more than once.
  std::unordered_map<const ReferenceTarget*, int> m_placeOf;
  std::unordered_map<const ReferenceTarget*, int> m_repeated;
};
