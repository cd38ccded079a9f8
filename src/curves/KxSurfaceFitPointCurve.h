// The surface fit-point curve family: a curve on one input surface that passes through an ordered list
// of surface parameter points, interpolated through their (u, v) in the surface's parameter space,
// open or closed. Moving a point reshapes the curve; the points tell the curves that own them of every
// change (they are listed by id, not referenced). A point may be listed more than once. Like every
// curve on a surface the curve can trim its surface.
//
// KxSurfaceFitPointCurve (1318) is the family class, KxWholeSurfaceFitPointCurve (319) holds the
// points, and KxTrimmedSurfaceFitPointCurve (2318) cuts such a curve with a trim-point generator and
// hands every family operation on to its input (it cannot be reversed).
//
// Points the curve makes itself (from (u, v), by inserting, unclosing, unfusing) are auto-created by
// it and go with it unless another owner keeps them. Deleting the surface turns the curve into a free
// CV curve of its shape; deleting one of its points turns it into a surface CV curve.
//
// Saved data of the whole form: the curve chunks, then 4000 {the point id grid} and 5000 {int32 closed;
// int32 trim type; int32 reference id of the trimmed surface}; the surface is reference 0. Undo
// snapshot: the curve state, the point id grid, int32 closed, the trim state (KxSurfaceTrim).
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "core/KxObjectId2dArray.h"
#include "core/KxObjectIdArray.h"
#include "core/KxObjectIdSet.h"
#include "curves/KxCurve.h"
#include "curves/KxFitPointList.h"
#include "curves/KxSurfaceTrim.h"
#include "curves/KxTrimmedCurve.h"
#include "curves/KxWholeCurve.h"
#include "geom/TqGePoint2d.h"
#include "params/KxPoint.h"

class KxSurfaceParameterPoint;
struct SetXFormPacket;

constexpr unsigned short kKxSurfaceFitPointIdsChunk = 4000;
constexpr unsigned short kKxSurfaceFitPointStateChunk = 5000;

class KX_API KxSurfaceFitPointCurve : public KxCurve, public KxSurfaceTrimmer {
  KX_RUNTIME_TYPE(KxSurfaceFitPointCurve, KxCurve, Kx::KxSurfaceFitPointCurveType)

 public:
  KxSurfaceFitPointCurve() = default;
  KxSurfaceFitPointCurve(KxModel* model, Kx::Types code) : KxCurve(model, code) {}
  KxSurfaceFitPointCurve(const KxSurfaceFitPointCurve& other) : KxCurve(other) {}

  int IsCurveOnSurface() override { return 1; }
  KxSurface* BaseSurface() override { return InputSurface(); }
  int CanConvertToSurfaceCVCurve() override { return 1; }
  int CanConvertToSurfaceFitPointCurve() override { return 1; }
  // A surface CV curve (cvCount vertices, or the kernel's own count for 0) or a surface fit-point curve
  // (pointCount points) of this curve's shape takes its place.
  ReferenceTarget* ConvertToSurfaceCVCurve(int t, int cvCount) override;
  ReferenceTarget* ConvertToSurfaceFitPointCurve(int t, int pointCount) override;

  // --- The family's operations (the trimmed form answers with its input's). ---

  // Takes over a trim made by another curve (no undo record, no invalidation); returns trimmedSurface.
  KxSurface* SetTrimmedSurface(KxSurface* trimmedSurface, Kx::TrimType type) override = 0;
  // No transform of its own: null.
  virtual ReferenceTarget* GetTransformId() = 0;
  // Any non-zero flag closes. The flag already set: Success, nothing recorded; closing a curve of
  // fewer than three points: Failure, nothing recorded; otherwise undo, store, invalidate, Success.
  virtual Kx::Status SetClosed(int flag) = 0;
  virtual int IsClosed() = 0;
  // Opens a closed curve and appends a new point at the first point's surface position at t, so the
  // open curve ends where it started. Failure, nothing recorded, for an open curve or a missing first
  // point.
  virtual Kx::Status UnClose(int t) = 0;
  // The surface parameter points among the listed ones, in list order, each once.
  virtual int EditablePointCount() = 0;
  // The surface parameters at t of editable point k; (0, 0) for k outside [0, EditablePointCount()).
  virtual TqGePoint2d EditablePoint(int t, int k) = 0;
  // The id of editable point k; null outside the range.
  virtual ReferenceTarget* EditablePointId(int k) = 0;
  // Copies the point ids (n x 1) into points. Success.
  virtual Kx::Status GetPointArray(KxObjectId2dArray& points) = 0;
  // How many places of the curve hold point.
  virtual int PointUseCount(ReferenceTarget* point) = 0;
  // Every place holding oldPoint takes newPoint (old loses the curve as owner, new gains it); undo
  // recorded, invalidation. Success.
  virtual Kx::Status FusePoint(ReferenceTarget* oldPoint, ReferenceTarget* newPoint) = 0;
  // Each place holding point gets a new point at point's surface parameters at t. Failure, nothing
  // recorded, when point is not a surface parameter point.
  virtual Kx::Status UnFusePoint(int t, ReferenceTarget* point) = 0;
  KxSurface* InputSurface() override = 0;
  // Records undo and moves the curve and every point to surface (shared points are unfused first, so
  // other curves keep theirs); the points keep their normalised places. A trimming curve untrims the
  // old surface and trims the new one the same way. Failure, nothing changed, for a surface that
  // depends on this curve.
  virtual Kx::Status SetInputSurface(KxSurface* surface) = 0;
  // How the curve trims its surface; whether it may; trimming, re-trimming and untrimming it
  // (KxSurfaceTrim.h).
  Kx::TrimType TrimType() override = 0;
  int CanTrim() override = 0;
  Kx::Status TrimSurface(Kx::TrimType type) override = 0;
  // Changes nothing. Success.
  virtual Kx::Status Extend(int t, double parameter, TqGePoint3d position) = 0;
  // A closed curve starts at a new point at the kernel curve parameter; the points keep their cyclic
  // order after it. Failure, nothing recorded, for an open curve, without a curve at t or when the
  // kernel gives no new point there.
  virtual Kx::Status MakeFirst(int t, double parameter) = 0;
  // A closed curve is rotated so that point index comes first. Failure, nothing recorded, for an open
  // curve or an index outside [0, n).
  virtual Kx::Status MakeFirst(int t, int index) = 0;
  // A new point on the curve at the kernel curve parameter, at the place in the order the kernel gives.
  // Failure, nothing recorded, without a curve at t or when the kernel gives no new point there.
  virtual Kx::Status InsertPoint(int t, double parameter) = 0;
  // n - 2 (two points are the minimum), 0 below two.
  virtual int PointsOverMinimum() = 0;
  // Removes point index; the point itself is deleted through the model unless the curve still lists it
  // elsewhere or another owner keeps it. A curve left with fewer than three points is opened. Failure,
  // nothing recorded, for an index outside [0, n), an empty place, or a curve of two points or fewer
  // (it would fall below the minimum).
  virtual Kx::Status RemovePoint(int index) = 0;
  // Rebuilds the editable-point set now.
  virtual void UpdateEditablePoints() = 0;

  uint32_t SuperClassID() override;
};

class KxTrimmedSurfaceFitPointCurve;

class KX_API KxWholeSurfaceFitPointCurve
    : public KxWholeCurve<KxSurfaceFitPointCurve, KxTrimmedSurfaceFitPointCurve>,
      public KxPointGridOwner {
  using Base = KxWholeCurve<KxSurfaceFitPointCurve, KxTrimmedSurfaceFitPointCurve>;
  KX_RUNTIME_TYPE(KxWholeSurfaceFitPointCurve, Base, Kx::KxWholeSurfaceFitPointCurveType)

 public:
  static constexpr int kSurfaceSlot = 0;
  // The largest point count a scene file may announce.
  static constexpr int kMaxLoadedPoints = 1 << 22;
  // Closed curves whose last (u, v) lies farther than this from the first are fitted with the first
  // once more at the end.
  static constexpr double kClosingDistance = 0.01;

  // Loading form: no points, open, no surface; no registration.
  KxWholeSurfaceFitPointCurve();
  // Registers with model on surface through points (each must be a surface parameter point; others
  // are listed but give no curve); each gets the curve as owner. Open.
  KxWholeSurfaceFitPointCurve(KxModel* model, KxSurface* surface, const KxObjectIdArray& points);
  // The same through new points at the surface parameters uv (normalised over the untrimmed box at t),
  // auto-created by the curve.
  KxWholeSurfaceFitPointCurve(KxModel* model, KxSurface* surface, const TqArray<TqGePoint2d>& uv, int t);
  // The curve state, the same surface and points, closed flag and trim. No registration.
  KxWholeSurfaceFitPointCurve(const KxWholeSurfaceFitPointCurve& other);
  KxWholeSurfaceFitPointCurve& operator=(const KxWholeSurfaceFitPointCurve& other);

  int PointCount() const;
  ReferenceTarget* PointId(int i) const;
  const KxObjectId2dArray& GetPointArray() const override { return m_points; }

  KxSurface* SetTrimmedSurface(KxSurface* trimmedSurface, Kx::TrimType type) override;
  ReferenceTarget* GetTransformId() override { return nullptr; }
  Kx::Status SetClosed(int flag) override;
  int IsClosed() override { return m_closed != 0 ? 1 : 0; }
  Kx::Status UnClose(int t) override;
  int EditablePointCount() override;
  TqGePoint2d EditablePoint(int t, int k) override;
  ReferenceTarget* EditablePointId(int k) override;
  Kx::Status GetPointArray(KxObjectId2dArray& points) override;
  int PointUseCount(ReferenceTarget* point) override;
  Kx::Status FusePoint(ReferenceTarget* oldPoint, ReferenceTarget* newPoint) override;
  Kx::Status UnFusePoint(int t, ReferenceTarget* point) override;
  KxSurface* InputSurface() override { return m_surface; }
  Kx::Status SetInputSurface(KxSurface* surface) override;
  Kx::TrimType TrimType() override { return m_trim.Type(); }
  int CanTrim() override { return 1; }
  Kx::Status TrimSurface(Kx::TrimType type) override;
  // The trimmed surface this curve's trim made or took over, or null.
  KxSurface* TrimmedSurface() const { return m_trim.Trimmed(*this); }
  Kx::Status Extend(int, double, TqGePoint3d) override { return Kx::Success; }
  Kx::Status MakeFirst(int t, double parameter) override;
  Kx::Status MakeFirst(int t, int index) override;
  Kx::Status InsertPoint(int t, double parameter) override;
  int PointsOverMinimum() override;
  Kx::Status RemovePoint(int index) override;
  void UpdateEditablePoints() override;

  // The fit through the points' surface parameters at t on the surface at t; null with fewer than two
  // points, a listed object that is not a surface parameter point, no surface or a kernel refusal.
  ZqCurve* ComputeCurve(int t, Interval& valid) override;
  // The point order reversed. Success.
  Kx::Status Reverse() override;
  int CanReverse() override { return 1; }
  // The curve base's, then the editable-point set is out of date.
  void Invalidate(int stopIfInvalid) override;
  KxRuntimeTypeable* Copy() const override;

  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  // The surface, then what it adds. Success.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  // The curve follows its surface: nothing to move. Success.
  Kx::Status SetTransform(int, const SetXFormPacket&) override { return Kx::Success; }
  TqGeMatrix3d GetTransform(int, Interval&) override { return TqGeMatrix3d::kIdentity; }
  // The auto-created points that exist go with the curve; the points it owns lose it.
  Kx::Status DeleteAlsoIdSet(KxObjectIdSet& alsoDelete, KxObjectIdSet& owned) override;
  // The trimmed surface, every listed point and what their copies need, then the object's own.
  Kx::Status CopyAlsoIdSet(KxObjectIdSet& set) override;
  // The trimmed surface and every listed id through map (a listed id without a mapping becomes null),
  // then the object's own.
  int RemapReferences(KxIdToIdMap& map, BOOL notify) override;
  // The surface goes: a free CV curve of the shape takes the curve's place. One of its points goes: it
  // leaves every place (undo recorded); a closed curve left with fewer than three points opens.
  void DependentBeingDeleted(int t, ReferenceTarget* object) override;
  // A listed point was replaced in the model: the successor takes its places.
  void ObjectReplaced(int t, ReferenceTarget* old, ReferenceTarget* successor) override;
  // Asked by a trimmed surface of the same whole surface: the trim type and this curve's kernel curve.
  ZqCurve* SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type, Interval& valid) override;
  // Reached from the set: the whole surface fit-point curves that share this curve's first or last
  // point as their own first or last are added and walk on.
  void CollectConnectedCurves(KxObjectIdSet& set) override;

  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  // The surface, then each listed point that shows itself.
  int SubAnimCount() override;
  Animatable* SubAnimAt(int i) override;
  WStr SubAnimName(int i) override;
  int AnimGraphChildCount() override { return 1; }
  ReferenceTarget* AnimGraphChildAt(int i) override;

  HostClassId ClassID() override;
  WStr ClassName() override;

  IOResult Save(ISave* isave) override;
  // The curve chunks, then 4000 followed by 5000 (another first id leaves the curve without points).
  // A short or damaged chunk, a missing 5000 or a point count above kMaxLoadedPoints gives
  // IOResultError.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  // The surface parameter point listed at id, or null: looked up in the model's index (the list holds
  // ids, not references), so an id the model no longer lists is never followed.
  KxSurfaceParameterPoint* PointOf(ReferenceTarget* id) const;
  // The points' surface parameters at t (own narrowed); false when one is missing or not a surface
  // parameter point.
  bool Parameters(int t, Interval& own, TqArray<TqGePoint2d>& uv);
  // A new point at the surface parameters uv (normalised over the box at t), auto-created by the curve.
  ReferenceTarget* NewPoint(const TqGePoint2d& uv, int t);
  // The kernel curve on the surface at t, or null.
  const class ZqCurveOnSurface* KernelCurveAt(int t);
  // Replaces the list (undo recorded by the caller), then invalidation.
  void SetList(const Tab<ReferenceTarget*>& order);
  const KxEditablePointSet& Editable();

  KxEditablePointSet m_editable{Kx::KxSurfaceParameterPointType};
  int32_t m_closed = 0;
  KxSurface* m_surface = nullptr;
  KxSurfaceTrim m_trim;
  KxObjectId2dArray m_points{0, 1};
};

class KX_API KxTrimmedSurfaceFitPointCurve
    : public KxTrimmedCurve<KxSurfaceFitPointCurve, KxTrimmedSurfaceFitPointCurve> {
  using Base = KxTrimmedCurve<KxSurfaceFitPointCurve, KxTrimmedSurfaceFitPointCurve>;
  KX_RUNTIME_TYPE(KxTrimmedSurfaceFitPointCurve, Base, Kx::KxTrimmedSurfaceFitPointCurveType)

 public:
  KxTrimmedSurfaceFitPointCurve() = default;
  KxTrimmedSurfaceFitPointCurve(KxModel* model, KxCurve* input) : Base(model, input) {}
  KxTrimmedSurfaceFitPointCurve(const KxTrimmedSurfaceFitPointCurve& other) : Base(other) {}

  // The family's operations are the input's; without an input: null, Failure, 0 and (0, 0).
  KxSurface* SetTrimmedSurface(KxSurface* trimmedSurface, Kx::TrimType type) override;
  ReferenceTarget* GetTransformId() override;
  Kx::Status SetClosed(int flag) override;
  int IsClosed() override;
  Kx::Status UnClose(int t) override;
  int EditablePointCount() override;
  TqGePoint2d EditablePoint(int t, int k) override;
  ReferenceTarget* EditablePointId(int k) override;
  Kx::Status GetPointArray(KxObjectId2dArray& points) override;
  int PointUseCount(ReferenceTarget* point) override;
  Kx::Status FusePoint(ReferenceTarget* oldPoint, ReferenceTarget* newPoint) override;
  Kx::Status UnFusePoint(int t, ReferenceTarget* point) override;
  KxSurface* InputSurface() override;
  Kx::Status SetInputSurface(KxSurface* surface) override;
  Kx::TrimType TrimType() override;
  int CanTrim() override;
  Kx::Status TrimSurface(Kx::TrimType type) override;
  Kx::Status Extend(int t, double parameter, TqGePoint3d position) override;
  Kx::Status MakeFirst(int t, double parameter) override;
  Kx::Status MakeFirst(int t, int index) override;
  Kx::Status InsertPoint(int t, double parameter) override;
  int PointsOverMinimum() override;
  Kx::Status RemovePoint(int index) override;
  void UpdateEditablePoints() override;
  // A surface trimmed by this curve is cut by the trimmed piece, with the whole curve's trim type.
  ZqCurve* SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type, Interval& valid) override;

  // A trimmed curve cannot be reversed.
  Kx::Status Reverse() override { return Kx::Failure; }
  int CanReverse() override { return 0; }
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;

  HostClassId ClassID() override;
  WStr ClassName() override;
};
