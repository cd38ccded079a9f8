// The fit-point curve family: a curve interpolated through an ordered list of points of the model, open
// or closed, placed by a transform object of its own. The points may be of any kind; the free points
// among them are its editable points. The curve references each point (reference 1 + i; reference 0 is
// the transform, "Transform", auto-created) and lists itself in each point's owner set, so a point's
// change rebuilds it, a point can tell where it sits in the curve, and the model's fuse operations find
// the curves that use it. A point may be used more than once.
//
// The curve rebuilds lazily: the kernel fits a curve through the points' positions at the asked time
// (a closed curve whose last point lies on its first takes that as its closure), then the curve's
// transform is applied. The edits insert, append, remove, reverse and rotate points; points they
// create are new free points, auto-created with the curve as owner, so they go with it unless another
// owner keeps them.
//
// KxFitPointCurve (1301) is the family class, KxWholeFitPointCurve (302) holds the points, and
// KxTrimmedFitPointCurve (2301) cuts a fit-point curve with a trim-point generator and hands every
// family operation (and the transform) on to its input.
//
// Saved data of the whole form: the curve chunks, then 1000 {2010 {int32 point count; int32 closed}}
// (older files: 2000 {int32 point count}); the transform and the points are references. Undo snapshot:
// the curve state, int32 point count, int32 1, int32 closed.
#pragma once

#include <cstdint>
#include <vector>

#include "core/KxExport.h"
#include "core/KxObjectId2dArray.h"
#include "core/KxObjectIdArray.h"
#include "core/KxObjectIdSet.h"
#include "curves/KxCurve.h"
#include "curves/KxFitPointList.h"
#include "curves/KxTrimmedCurve.h"
#include "curves/KxWholeCurve.h"
#include "params/KxPoint.h"

class KxTransform;
struct SetXFormPacket;

constexpr unsigned short kKxFitPointOuterChunk = 1000;
constexpr unsigned short kKxFitPointChunk = 2010;
constexpr unsigned short kKxFitPointOlderChunk = 2000;

class KX_API KxFitPointCurve : public KxCurve {
  KX_RUNTIME_TYPE(KxFitPointCurve, KxCurve, Kx::KxFitPointCurveType)

 public:
  KxFitPointCurve() = default;
  KxFitPointCurve(KxModel* model, Kx::Types code) : KxCurve(model, code) {}
  KxFitPointCurve(const KxFitPointCurve& other) : KxCurve(other) {}

  // --- The family's operations (the trimmed form answers with its input's). ---

  // The curve's transform object, or null.
  virtual ReferenceTarget* GetTransformId() = 0;
  // Any non-zero flag closes. The flag already set: Success, nothing recorded; closing a curve of
  // fewer than three points: Failure, nothing changed; otherwise undo, store, invalidate, Success.
  virtual Kx::Status SetClosed(int flag) = 0;
  virtual int IsClosed() = 0;
  // Opens a closed curve and appends a new free point at the first point's position at t, so the open
  // curve still ends where it started. An open curve: Success, nothing done. Failure, nothing changed,
  // when the first point is missing or has no position at t.
  virtual Kx::Status UnClose(int t) = 0;
  // The free points among the curve's points, in point order, each once.
  virtual int EditablePointCount() = 0;
  // The position at t of editable point k; the origin for k outside [0, EditablePointCount()).
  virtual TqGePoint3d EditablePoint(int t, int k) = 0;
  // The id of editable point k; null outside the range.
  virtual ReferenceTarget* EditablePointId(int k) = 0;
  // Copies the point ids (n x 1) into points. Success.
  virtual Kx::Status GetPointArray(KxObjectId2dArray& points) = 0;
  // How many places of the curve hold point.
  virtual int PointUseCount(ReferenceTarget* point) = 0;
  // Every place holding oldPoint takes newPoint, which gets the curve as owner; no undo record and no
  // invalidation of its own (the model's fuse does both). Success.
  virtual Kx::Status FusePoint(ReferenceTarget* oldPoint, ReferenceTarget* newPoint) = 0;
  // Each place holding point gets a new free point at point's position at t. Failure, nothing
  // changed, when point has no position then.
  virtual Kx::Status UnFusePoint(int t, ReferenceTarget* point) = 0;
  // A new free point through which the curve reaches position: first when the curve parameter lies
  // nearer the start, last otherwise. Failure, nothing changed, without a curve at t.
  virtual Kx::Status Extend(int t, double parameter, TqGePoint3d position) = 0;
  // A closed curve starts at a new free point at the kernel curve parameter; the points keep their
  // cyclic order after it. Failure, nothing changed, for an open curve, without a curve at t or when
  // the kernel gives no new point there.
  virtual Kx::Status MakeFirst(int t, double parameter) = 0;
  // A closed curve is rotated so that point index comes first. Failure, nothing changed, for an open
  // curve or an index outside [0, n).
  virtual Kx::Status MakeFirst(int t, int index) = 0;
  // A new free point on the curve at the kernel curve parameter, at the place in the order the kernel
  // gives. Failure, nothing changed, without a curve at t or when the kernel gives no new point there.
  virtual Kx::Status InsertPoint(int t, double parameter) = 0;
  // n - 2 (two points are the minimum), 0 below two.
  virtual int PointsOverMinimum() = 0;
  // Removes point index; the point itself is deleted through the model unless the curve still uses it
  // elsewhere or another owner keeps it. A curve left with fewer than three points is opened. Failure,
  // nothing changed, for an index outside [0, n), an empty place, or a curve of two points or fewer
  // (it would fall below the minimum).
  virtual Kx::Status RemovePoint(int index) = 0;
  // Rebuilds the editable-point set now.
  virtual void UpdateEditablePoints() = 0;

  uint32_t SuperClassID() override;
};

class KxTrimmedFitPointCurve;

class KX_API KxWholeFitPointCurve : public KxWholeCurve<KxFitPointCurve, KxTrimmedFitPointCurve>,
                                    public KxPointGridOwner {
  using Base = KxWholeCurve<KxFitPointCurve, KxTrimmedFitPointCurve>;
  KX_RUNTIME_TYPE(KxWholeFitPointCurve, Base, Kx::KxWholeFitPointCurveType)

 public:
  static constexpr int kTransformSlot = 0;
  static constexpr int kFirstPointSlot = 1;
  // The largest point count a scene file may announce (the point grid is sized from it before the
  // references arrive).
  static constexpr int kMaxLoadedPoints = 1 << 22;

  // Loading form: no points, open, no transform; no registration.
  KxWholeFitPointCurve();
  // Registers with model, makes its transform and takes the points (each gets the curve as owner).
  KxWholeFitPointCurve(KxModel* model, const KxObjectIdArray& points);
  // The same through new free points at the positions, auto-created with the curve as owner.
  KxWholeFitPointCurve(KxModel* model, const TqArray<TqGePoint3d>& positions);
  // The curve state, the same transform and points, and the closed flag; no registration.
  KxWholeFitPointCurve(const KxWholeFitPointCurve& other);
  KxWholeFitPointCurve& operator=(const KxWholeFitPointCurve& other);

  // The number of places (n).
  int PointCount() const;
  // The point at place i, or null.
  ReferenceTarget* PointId(int i) const;

  ReferenceTarget* GetTransformId() override;
  Kx::Status SetClosed(int flag) override;
  int IsClosed() override { return m_closed != 0 ? 1 : 0; }
  Kx::Status UnClose(int t) override;
  int EditablePointCount() override;
  TqGePoint3d EditablePoint(int t, int k) override;
  ReferenceTarget* EditablePointId(int k) override;
  Kx::Status GetPointArray(KxObjectId2dArray& points) override;
  const KxObjectId2dArray& GetPointArray() const override { return m_points; }
  int PointUseCount(ReferenceTarget* point) override;
  Kx::Status FusePoint(ReferenceTarget* oldPoint, ReferenceTarget* newPoint) override;
  Kx::Status UnFusePoint(int t, ReferenceTarget* point) override;
  Kx::Status Extend(int t, double parameter, TqGePoint3d position) override;
  Kx::Status MakeFirst(int t, double parameter) override;
  Kx::Status MakeFirst(int t, int index) override;
  Kx::Status InsertPoint(int t, double parameter) override;
  int PointsOverMinimum() override;
  Kx::Status RemovePoint(int index) override;
  void UpdateEditablePoints() override;

  // The fit through the points' positions at t, placed by the transform; null with fewer than two
  // points, a point without a position or a kernel refusal.
  ZqCurve* ComputeCurve(int t, Interval& valid) override;
  // The points' positions at t; null when one has none.
  TqArray<TqGePoint3d>* ComputeErrorPoints(int t) override;
  // The point order reversed. Success.
  Kx::Status Reverse() override;
  int CanReverse() override { return 1; }
  // The curve base's, then the editable-point set is out of date.
  void Invalidate(int stopIfInvalid) override;
  KxRuntimeTypeable* Copy() const override;

  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  // Each point, then what it adds.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  // Records undo and moves the transform (made when missing), invalidates. Success.
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  // The transform at t; identity without one.
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;
  // Reached from the set: the whole fit-point curves that share this curve's first or last point as
  // their own first or last are added and walk on.
  void CollectConnectedCurves(KxObjectIdSet& set) override;

  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  WStr ClassName() override;

  IOResult Save(ISave* isave) override;
  // The curve chunks, then chunk 1000 holding 2010 or the older 2000 (other ids are skipped). The point
  // grid is sized to the count read and emptied for the references to come. A short chunk or a count
  // below 0 or above kMaxLoadedPoints gives IOResultError with nothing changed.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  // Sizes the grid (the ids come back through the undo of the reference changes), then invalidates
  // the curve and every point it still holds.
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  // The points' positions at t (own narrowed); false when a point has none.
  bool Positions(int t, Interval& own, TqArray<TqGePoint3d>& positions);
  // The position of point id at t, with a scratch interval; false without one.
  static bool PositionOf(ReferenceTarget* id, int t, TqGePoint3d& position);
  // A new free point at position, auto-created with this curve as owner.
  ReferenceTarget* NewPoint(const TqGePoint3d& position);
  // The kernel curve position q at t mapped back through the transform, so that the placed curve
  // passes through q.
  TqGePoint3d Unplaced(int t, const TqGePoint3d& q);
  // The points re-referenced in the given order (undo recorded by the caller), then invalidation.
  void Reorder(const Tab<ReferenceTarget*>& order);
  // Records the snapshot that redo replays after an edit's reference changes.
  void HoldSizeForRedo();
  // The editable-point set, rebuilt when out of date.
  const KxEditablePointSet& Editable();
  // The point objects of the places, looked up again after any change of the places (a rebuild then
  // needs no type look-up per point).
  const std::vector<KxPoint*>& Resolved();

  KxEditablePointSet m_editable{Kx::KxNonDependentPointType};
  int32_t m_closed = 0;
  KxObjectId2dArray m_points{0, 1};
  KxTransform* m_transform = nullptr;
  std::vector<KxPoint*> m_resolved;
  bool m_resolvedStale = true;
};

class KX_API KxTrimmedFitPointCurve : public KxTrimmedCurve<KxFitPointCurve, KxTrimmedFitPointCurve> {
  using Base = KxTrimmedCurve<KxFitPointCurve, KxTrimmedFitPointCurve>;
  KX_RUNTIME_TYPE(KxTrimmedFitPointCurve, Base, Kx::KxTrimmedFitPointCurveType)

 public:
  KxTrimmedFitPointCurve() = default;
  KxTrimmedFitPointCurve(KxModel* model, KxCurve* input) : Base(model, input) {}
  KxTrimmedFitPointCurve(const KxTrimmedFitPointCurve& other) : Base(other) {}

  // The family's operations are the input's; without an input: null, Failure, 0 and the origin.
  ReferenceTarget* GetTransformId() override;
  Kx::Status SetClosed(int flag) override;
  int IsClosed() override;
  Kx::Status UnClose(int t) override;
  int EditablePointCount() override;
  TqGePoint3d EditablePoint(int t, int k) override;
  ReferenceTarget* EditablePointId(int k) override;
  Kx::Status GetPointArray(KxObjectId2dArray& points) override;
  int PointUseCount(ReferenceTarget* point) override;
  Kx::Status FusePoint(ReferenceTarget* oldPoint, ReferenceTarget* newPoint) override;
  Kx::Status UnFusePoint(int t, ReferenceTarget* point) override;
  Kx::Status Extend(int t, double parameter, TqGePoint3d position) override;
  Kx::Status MakeFirst(int t, double parameter) override;
  Kx::Status MakeFirst(int t, int index) override;
  Kx::Status InsertPoint(int t, double parameter) override;
  int PointsOverMinimum() override;
  Kx::Status RemovePoint(int index) override;
  void UpdateEditablePoints() override;

  // A trimmed curve cannot be reversed.
  Kx::Status Reverse() override { return Kx::Failure; }
  int CanReverse() override { return 0; }
  // The transform is the input's.
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;

  HostClassId ClassID() override;
  WStr ClassName() override;
};
