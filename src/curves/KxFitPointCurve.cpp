// The fit-point curve family: construction, the point queries, the rebuild, the transform, the
// connected-curve walk, references, chunks and the undo snapshot, class registration, and the trimmed
// form's hand-over to its input. The point edits are in KxFitPointCurveEdits.cpp.
#include "curves/KxFitPointCurve.h"

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxModel.h"
#include "core/KxValueIo.h"
#include "host/ClassRegistry.h"
#include "host/SetXFormPacket.h"
#include "host/Streams.h"
#include "kernel/ZqICurves.h"
#include "params/KxNonDependentPoint.h"
#include "params/KxTransform.h"

namespace {

// Fits a curve through a list of point objects and places it with a transform. The points sit in a
// one-column grid of ids; a rebuild resolves the ids, reads the positions at the asked time, lets
// the kernel fit the curve and then moves it. Two caches derive from the grid, the resolved
// pointers and the editable points, each with its own stale mark. Loading and undo restore the
// grid's size and the closed flag, while the ids come in through the reference slots. The trimmed
// form keeps no points and passes its calls to its input.
constexpr int kTransformString = 16;

ReferenceTarget* MakeLoadingWholeFitPoint() { return new KxWholeFitPointCurve(); }
ReferenceTarget* MakeLoadingTrimmedFitPoint() { return new KxTrimmedFitPointCurve(); }

struct FitPointClassRegistration {
  FitPointClassRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxWholeFitPointCurveType), kKxSuperClassId,
                            &MakeLoadingWholeFitPoint);
    ClassRegistry::Register(KxClassIdOf(Kx::KxTrimmedFitPointCurveType), kKxSuperClassId,
                            &MakeLoadingTrimmedFitPoint);
  }
};
const FitPointClassRegistration g_fitPointClassRegistration;

// The constructors pass a default packet; SetTransform passes the caller's when the curve has no
// transform yet. The literal name stands in when the string is not found.
KxTransform* NewTransform(KxModel* model, const SetXFormPacket& packet) {
  const wchar_t* name = GetString(kTransformString);
  return new KxTransform(model, name != nullptr ? name : L"Transform", packet);
}

// Gives null for an object that is not a point, so callers test the result before using it.
KxPoint* PointOf(ReferenceTarget* id) { return KxPoint::Cast(dynamic_cast<KxRuntimeTypeable*>(id)); }

}  // namespace

uint32_t KxFitPointCurve::SuperClassID() { return kKxSuperClassId; }

// --- KxWholeFitPointCurve: construction and queries -------------------------------------------------

KxWholeFitPointCurve::KxWholeFitPointCurve() = default;

// The grid gets its full size before the slots are filled, so a null id keeps its row: ids A,
// null, B give three rows with the middle one empty. Each point also records this curve as an
// owner, which is what CollectConnectedCurves later searches.
KxWholeFitPointCurve::KxWholeFitPointCurve(KxModel* model, const KxObjectIdArray& points)
    : Base(model, KxCurveRegistrationCode(Kx::KxWholeFitPointCurveType)) {
  ReplaceReferenceAndNotify(kTransformSlot, NewTransform(model, SetXFormPacket())->ObjectId());
  m_points.SetSize(points.Count(), 1);
  m_points.Clear();
  for (int i = 0; i < points.Count(); ++i) {
    ReferenceTarget* id = points.Get(i);
    if (KxPoint* point = PointOf(id)) point->AddOwner(ObjectId());
    ReplaceReferenceAndNotify(kFirstPointSlot + i, id);
  }
}

// Makes a new point object for each position instead of sharing points the caller already has.
KxWholeFitPointCurve::KxWholeFitPointCurve(KxModel* model, const TqArray<TqGePoint3d>& positions)
    : Base(model, KxCurveRegistrationCode(Kx::KxWholeFitPointCurveType)) {
  ReplaceReferenceAndNotify(kTransformSlot, NewTransform(model, SetXFormPacket())->ObjectId());
  m_points.SetSize(positions.length(), 1);
  m_points.Clear();
  for (int i = 0; i < positions.length(); ++i)
    ReplaceReferenceAndNotify(kFirstPointSlot + i, NewPoint(positions[i]));
}

// The two caches are not copied; the ids and the transform pointer are, so both curves refer to
// the same objects.
KxWholeFitPointCurve::KxWholeFitPointCurve(const KxWholeFitPointCurve& other)
    : Base(other), m_closed(other.m_closed), m_points(other.m_points), m_transform(other.m_transform) {}

KxWholeFitPointCurve& KxWholeFitPointCurve::operator=(const KxWholeFitPointCurve& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  // Both caches still describe the old points at this stage, so each has to be marked stale along
  // with the new grid.
  m_editable.MarkStale();
  m_closed = other.m_closed;
  m_points = other.m_points;
  m_resolvedStale = true;
  m_transform = other.m_transform;
  return *this;
}

KxRuntimeTypeable* KxWholeFitPointCurve::Copy() const { return new KxWholeFitPointCurve(*this); }

int KxWholeFitPointCurve::PointCount() const { return m_points.Ids().Count(); }

// Callers rely on the range check: for an empty curve CollectConnectedCurves asks for index -1 and
// gets null.
ReferenceTarget* KxWholeFitPointCurve::PointId(int i) const {
  return i >= 0 && i < PointCount() ? m_points.Ids()[i] : nullptr;
}

// On failure position is left untouched, so a default set by the caller survives, as in
// EditablePoint.
bool KxWholeFitPointCurve::PositionOf(ReferenceTarget* id, int t, TqGePoint3d& position) {
  KxPoint* point = PointOf(id);
  Interval scratch = InfiniteTimeInterval;
  TqGePoint3d* p = point != nullptr ? point->GetPoint(t, scratch) : nullptr;
  if (p == nullptr) return false;
  position = *p;
  return true;
}

// Marking the point as auto-created by this curve ties it to the curve, unlike the points passed
// in by id.
ReferenceTarget* KxWholeFitPointCurve::NewPoint(const TqGePoint3d& position) {
  auto* point = new KxNonDependentPoint(Model(), position);
  point->SetAutoCreated(this);
  return point->ObjectId();
}

// Takes a placed position back to the space of the fit points, undoing the move ComputeCurve
// applies. With a placement that shifts by (10,0,0), q = (12,0,0) gives (2,0,0). A singular
// placement has no inverse, so q comes back unchanged.
TqGePoint3d KxWholeFitPointCurve::Unplaced(int t, const TqGePoint3d& q) {
  if (m_transform == nullptr) return q;
  Interval scratch = InfiniteTimeInterval;
  const TqGeMatrix3d placement = m_transform->GetTransform(t, scratch);
  if (placement.isIdentity() || placement.isSingular()) return q;
  TqGePoint3d p = q;
  return p.transformBy(placement.inverse());
}

ReferenceTarget* KxWholeFitPointCurve::GetTransformId() {
  return m_transform != nullptr ? m_transform->ObjectId() : nullptr;
}

int KxWholeFitPointCurve::EditablePointCount() { return Editable().Count(); }

// An index without a point gives the origin, so use EditablePointId to tell that apart from a
// point lying there.
TqGePoint3d KxWholeFitPointCurve::EditablePoint(int t, int k) {
  TqGePoint3d position(0, 0, 0);
  ReferenceTarget* id = EditablePointId(k);
  if (id != nullptr) PositionOf(id, t, position);
  return position;
}

ReferenceTarget* KxWholeFitPointCurve::EditablePointId(int k) { return Editable().Id(k); }

// Read the set through here rather than from m_editable, since this is where a stale set gets
// rebuilt.
const KxEditablePointSet& KxWholeFitPointCurve::Editable() {
  if (!m_editable.IsCurrent()) UpdateEditablePoints();
  return m_editable;
}

void KxWholeFitPointCurve::UpdateEditablePoints() { m_editable.Rebuild(m_points.Ids(), PointOf); }

Kx::Status KxWholeFitPointCurve::GetPointArray(KxObjectId2dArray& points) {
  points = m_points;
  return Kx::Success;
}

int KxWholeFitPointCurve::PointUseCount(ReferenceTarget* point) { return m_points.UseCount(point); }

// Two points are the least ComputeCurve accepts: five points give 3, while two or fewer give 0.
int KxWholeFitPointCurve::PointsOverMinimum() { return PointCount() >= 2 ? PointCount() - 2 : 0; }

// The resolved pointers stay valid here, because a moved point is still the same object in the
// same row.
void KxWholeFitPointCurve::Invalidate(int stopIfInvalid) {
  Base::Invalidate(stopIfInvalid);
  m_editable.MarkStale();
}

// --- Rebuild ----------------------------------------------------------------------------------------

const std::vector<KxPoint*>& KxWholeFitPointCurve::Resolved() {
  if (m_resolvedStale) {
    const Tab<ReferenceTarget*>& ids = m_points.Ids();
    m_resolved.resize(static_cast<size_t>(ids.Count()));
    for (int i = 0; i < ids.Count(); ++i) m_resolved[static_cast<size_t>(i)] = PointOf(ids[i]);
    m_resolvedStale = false;
  }
  return m_resolved;
}

// Each point read narrows own, so even a failure carries the validity of the points read before
// it. On failure the array may be partly filled and must not be used.
bool KxWholeFitPointCurve::Positions(int t, Interval& own, TqArray<TqGePoint3d>& positions) {
  const std::vector<KxPoint*>& points = Resolved();
  positions.setPhysicalLength(static_cast<int>(points.size()));
  for (KxPoint* point : points) {
    TqGePoint3d* p = point != nullptr ? point->GetPoint(t, own) : nullptr;
    if (p == nullptr) return false;
    positions.append(*p);
  }
  return true;
}

// own collects the validity of this curve alone, starting from forever; it is stored on the curve
// and then intersected into the caller's valid.
ZqCurve* KxWholeFitPointCurve::ComputeCurve(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  TqArray<TqGePoint3d> positions;
  // A null result gets a validity too. With fewer than two points Positions is not called, so own
  // stays infinite and the missing curve holds for all times until an edit.
  if (PointCount() < 2 || !Positions(t, own, positions)) {
    SetValidity(own);
    valid &= own;
    return nullptr;
  }
  // The kernel takes a closed curve's last position within its closing distance of the first as the
  // closure (and only that one), so the positions go as they are.
  ZqCurve* out = nullptr;
  // The error code is not needed, since a failed fit is recognised by out staying null.
  ZqI::CreateCurveFromFitPoints(positions, IsClosed(), out);
  if (out != nullptr && m_transform != nullptr) {
    // The transform is read with own as well, so an animated placement limits how long the curve
    // holds.
    const TqGeMatrix3d placement = m_transform->GetTransform(t, own);
    if (!placement.isIdentity() && out->Transform(placement) != ZqI::eOk) {
      // The curve has not been handed to anyone yet, so it must be freed here when it cannot be
      // placed.
      delete out;
      out = nullptr;
    }
  }
  SetValidity(own);
  valid &= own;
  return out;
}

// Needs no successful fit: a single point, for which ComputeCurve gives null, still yields an
// array of one. Null means that some row has no readable point. The array is passed out as a raw
// pointer.
TqArray<TqGePoint3d>* KxWholeFitPointCurve::ComputeErrorPoints(int t) {
  Interval own = InfiniteTimeInterval;
  auto* positions = new TqArray<TqGePoint3d>();
  if (!Positions(t, own, *positions)) {
    delete positions;
    return nullptr;
  }
  return positions;
}

// --- Transform and connected curves -----------------------------------------------------------------

Kx::Status KxWholeFitPointCurve::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  const Tab<ReferenceTarget*>& ids = m_points.Ids();
  for (int i = 0; i < ids.Count(); ++i) {
    KxPoint* point = PointOf(ids[i]);
    if (point == nullptr) continue;
    set.Add(ids[i]);
    point->AppendTransformAlsoIdSet(set);
  }
  return Kx::Success;
}

Kx::Status KxWholeFitPointCurve::SetTransform(int t, const SetXFormPacket& packet) {
  // The undo record must be taken before the transform changes, or it would hold the new state.
  HoldForUndo(0, 0);
  if (m_transform != nullptr) {
    m_transform->SetTransform(t, packet);
  } else {
    ReplaceReferenceAndNotify(kTransformSlot, NewTransform(Model(), packet)->ObjectId());
  }
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// Without a transform valid is left as it came, since the identity holds at all times.
TqGeMatrix3d KxWholeFitPointCurve::GetTransform(int t, Interval& valid) {
  return m_transform != nullptr ? m_transform->GetTransform(t, valid) : TqGeMatrix3d::kIdentity;
}

// Walks depth first from both end points to other whole fit-point curves that share one. The mark
// is set before going on, so curves joined in a ring do not recurse forever. Nothing here clears
// it, so a curve still carrying it is passed over.
void KxWholeFitPointCurve::CollectConnectedCurves(KxObjectIdSet& set) {
  KxBitFlags& flags = BitFlags();
  if (flags.GetBit(KxBitFlags::kVisitMark)) return;
  flags.SetBit(KxBitFlags::kVisitMark, 1);
  KxModel* model = Model();
  const int n = PointCount();
  for (int end : {0, n - 1}) {
    KxPoint* point = PointOf(PointId(end));
    if (point == nullptr || model == nullptr) continue;
    for (int i = 0; i < point->OwnerCount(); ++i) {
      ReferenceTarget* ownerId = point->OwnerId(i);
      if (ownerId == ObjectId()) continue;
      auto* owner = dynamic_cast<KxWholeFitPointCurve*>(model->GetObject(ownerId));
      int row = -1, col = -1;
      // An owner that is another kind of object, or that cannot tell where it uses the point, is
      // not a neighbour.
      if (owner == nullptr || point->GetPosition(i, row, col) != Kx::Success || row < 0) continue;
      // Only a join at the neighbour's own end counts: for an owner with five points, rows 0 and 4
      // pass, and rows 1 to 3 do not.
      if (row != 0 && row != owner->PointCount() - 1) continue;
      set.Add(ownerId);
      owner->CollectConnectedCurves(set);
    }
    // With one point both ends are the same, so a second pass would repeat the first.
    if (n == 1) break;
  }
  // The curve does not add itself above; it is in the set when the caller put it there or a
  // neighbour's walk came back to it.
  if (set.Contains(ObjectId())) NotifyCollectConnectedCurves(set);
}

// --- References, chunks, snapshot -------------------------------------------------------------------

int KxWholeFitPointCurve::ReferenceSlotCount() { return kFirstPointSlot + PointCount(); }

ReferenceTarget* KxWholeFitPointCurve::ReferenceSlotTarget(int i) {
  if (i == kTransformSlot) return GetTransformId();
  return PointId(i - kFirstPointSlot);
}

// With three points, a point for k = 3 grows the grid to four rows, and a null there is ignored. A
// null for k = 1 keeps three rows and empties the middle one, so later points do not shift.
void KxWholeFitPointCurve::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i == kTransformSlot) {
    // Anything but a transform (a damaged file) leaves none.
    m_transform = KxTransform::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
    return;
  }
  const int k = i - kFirstPointSlot;
  if (k < 0) return;
  m_resolvedStale = true;
  // An empty slot past the end is no place: the grid grows only for a point.
  if (k >= PointCount() && (target == nullptr || m_points.SetSize(k + 1, 1) != Kx::Success)) return;
  m_points.Set(k, target);
}

HostClassId KxWholeFitPointCurve::ClassID() { return KxClassIdOf(Kx::KxWholeFitPointCurveType); }

WStr KxWholeFitPointCurve::ClassName() { return WStr(L"KxWholeFitPointCurve"); }

// Only the count and the closed flag are written here, not the points. Both chunks are finished
// even after a failed write, which keeps the nesting balanced.
IOResult KxWholeFitPointCurve::Save(ISave* isave) {
  const IOResult result = KxFitPointCurve::Save(isave);
  if (result != IOResultOk) return result;
  isave->StartChunk(kKxFitPointOuterChunk);
  isave->StartChunk(kKxFitPointChunk);
  IOResult written = KxWriteInt32(isave, PointCount());
  if (written == IOResultOk) written = KxWriteInt32(isave, m_closed);
  isave->FinishChunk();
  isave->FinishChunk();
  return written;
}

IOResult KxWholeFitPointCurve::Load(ILoad* iload) {
  IOResult result = KxFitPointCurve::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  // No further chunk is not an error; the curve then stays as it was.
  if (result == IOResultEnd) return IOResultOk;
  if (result != IOResultOk) return result;
  // -1 marks a count that was never read, which differs from a stored count of 0 until both become
  // 0 below.
  int32_t count = -1, closed = 0;
  IOResult read = IOResultOk;
  if (iload->EnteredChunkId() == kKxFitPointOuterChunk) {
    const IOResult inner = iload->EnterChunk();
    if (inner == IOResultOk) {
      const unsigned short id = iload->EnteredChunkId();
      // The older chunk holds the count alone, so closed keeps its 0 and the curve loads as open.
      if (id == kKxFitPointChunk || id == kKxFitPointOlderChunk) read = KxReadInt32(iload, count);
      if (read == IOResultOk && id == kKxFitPointChunk) read = KxReadInt32(iload, closed);
      const IOResult left = iload->LeaveChunk();
      if (read == IOResultOk) read = left;
    } else if (inner != IOResultEnd) {
      read = inner;
    }
  }
  // The outer chunk is left before any read error is returned, so the stream does not stay inside
  // it. An outer chunk with another id is skipped the same way.
  const IOResult left = iload->LeaveChunk();
  if (read != IOResultOk) return IOResultError;
  if (left != IOResultOk) return left;
  // No count read: the curve has no points.
  if (count == -1) count = 0;
  // The limit keeps a damaged count from asking for a huge grid.
  if (count < 0 || count > kMaxLoadedPoints) return IOResultError;
  if (m_points.SetSize(count, 1) != Kx::Success) return IOResultError;
  // Clearing drops every id, so points have to be assigned after this.
  m_points.Clear();
  m_resolvedStale = true;
  m_closed = closed != 0 ? 1 : 0;
  m_editable.MarkStale();
  return IOResultOk;
}

// LoadState reads these three values in the same order and refuses a snapshot whose second value
// is not 1, so the two must change together.
IOResult KxWholeFitPointCurve::SaveState(ISave* isave, BOOL callBase) {
  IOResult result = KxFitPointCurve::SaveState(isave, callBase);
  if (result == IOResultOk) result = KxWriteInt32(isave, PointCount());
  if (result == IOResultOk) result = KxWriteInt32(isave, 1);
  if (result == IOResultOk) result = KxWriteInt32(isave, m_closed);
  return result;
}

IOResult KxWholeFitPointCurve::LoadState(ILoad* iload, BOOL callBase) {
  IOResult result = KxFitPointCurve::LoadState(iload, callBase);
  if (result != IOResultOk) return result;
  int32_t count = 0, second = 0, closed = 0;
  if (KxReadInt32(iload, count) != IOResultOk || KxReadInt32(iload, second) != IOResultOk ||
      KxReadInt32(iload, closed) != IOResultOk || count < 0 || second != 1) {
    return IOResultError;
  }
  // Unlike Load, this does not clear the grid, so the rows that remain keep their ids.
  m_points.SetSize(count, 1);
  m_resolvedStale = true;
  m_closed = closed;
  // This also marks the editable points stale, as they were built from the old grid.
  Invalidate(1);
  const Tab<ReferenceTarget*>& ids = m_points.Ids();
  for (int i = 0; i < ids.Count(); ++i) {
    if (KxPoint* point = PointOf(ids[i])) point->Invalidate(1);
  }
  return IOResultOk;
}

// --- KxTrimmedFitPointCurve -------------------------------------------------------------------------

ReferenceTarget* KxTrimmedFitPointCurve::GetTransformId() {
  return Input() != nullptr ? Input()->GetTransformId() : nullptr;
}
Kx::Status KxTrimmedFitPointCurve::SetClosed(int flag) {
  return Input() != nullptr ? Input()->SetClosed(flag) : Kx::Failure;
}
int KxTrimmedFitPointCurve::IsClosed() { return Input() != nullptr ? Input()->IsClosed() : 0; }
Kx::Status KxTrimmedFitPointCurve::UnClose(int t) {
  return Input() != nullptr ? Input()->UnClose(t) : Kx::Failure;
}
int KxTrimmedFitPointCurve::EditablePointCount() {
  return Input() != nullptr ? Input()->EditablePointCount() : 0;
}
TqGePoint3d KxTrimmedFitPointCurve::EditablePoint(int t, int k) {
  return Input() != nullptr ? Input()->EditablePoint(t, k) : TqGePoint3d(0, 0, 0);
}
ReferenceTarget* KxTrimmedFitPointCurve::EditablePointId(int k) {
  return Input() != nullptr ? Input()->EditablePointId(k) : nullptr;
}
Kx::Status KxTrimmedFitPointCurve::GetPointArray(KxObjectId2dArray& points) {
  return Input() != nullptr ? Input()->GetPointArray(points) : Kx::Failure;
}
int KxTrimmedFitPointCurve::PointUseCount(ReferenceTarget* point) {
  return Input() != nullptr ? Input()->PointUseCount(point) : 0;
}
Kx::Status KxTrimmedFitPointCurve::FusePoint(ReferenceTarget* oldPoint, ReferenceTarget* newPoint) {
  return Input() != nullptr ? Input()->FusePoint(oldPoint, newPoint) : Kx::Failure;
}
Kx::Status KxTrimmedFitPointCurve::UnFusePoint(int t, ReferenceTarget* point) {
  return Input() != nullptr ? Input()->UnFusePoint(t, point) : Kx::Failure;
}
// The parameter goes to the input as it is, with no conversion for the trim.
Kx::Status KxTrimmedFitPointCurve::Extend(int t, double parameter, TqGePoint3d position) {
  return Input() != nullptr ? Input()->Extend(t, parameter, position) : Kx::Failure;
}
Kx::Status KxTrimmedFitPointCurve::MakeFirst(int t, double parameter) {
  return Input() != nullptr ? Input()->MakeFirst(t, parameter) : Kx::Failure;
}
Kx::Status KxTrimmedFitPointCurve::MakeFirst(int t, int index) {
  return Input() != nullptr ? Input()->MakeFirst(t, index) : Kx::Failure;
}
Kx::Status KxTrimmedFitPointCurve::InsertPoint(int t, double parameter) {
  return Input() != nullptr ? Input()->InsertPoint(t, parameter) : Kx::Failure;
}
int KxTrimmedFitPointCurve::PointsOverMinimum() {
  return Input() != nullptr ? Input()->PointsOverMinimum() : 0;
}
Kx::Status KxTrimmedFitPointCurve::RemovePoint(int index) {
  return Input() != nullptr ? Input()->RemovePoint(index) : Kx::Failure;
}
// There is no set of its own to rebuild here; the editable points are the input's.
void KxTrimmedFitPointCurve::UpdateEditablePoints() {
  if (Input() != nullptr) Input()->UpdateEditablePoints();
}
// Moves the input itself, so other users of that curve see the move as well.
Kx::Status KxTrimmedFitPointCurve::SetTransform(int t, const SetXFormPacket& packet) {
  return Input() != nullptr ? Input()->SetTransform(t, packet) : Kx::Failure;
}
TqGeMatrix3d KxTrimmedFitPointCurve::GetTransform(int t, Interval& valid) {
  return Input() != nullptr ? Input()->GetTransform(t, valid) : TqGeMatrix3d::kIdentity;
}

HostClassId KxTrimmedFitPointCurve::ClassID() { return KxClassIdOf(Kx::KxTrimmedFitPointCurveType); }

WStr KxTrimmedFitPointCurve::ClassName() { return WStr(L"KxTrimmedFitPointCurve"); }
