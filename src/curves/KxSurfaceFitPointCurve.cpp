// The surface fit-point curve family: construction, the point queries, the rebuild, the reactions to
// its surface and points going or being replaced, the connected-curve walk, references and animation
// children, chunks and the undo snapshot, class registration, and the trimmed form's hand-over to its
// input. The point edits are in KxSurfaceFitPointCurveEdits.cpp.
#include "curves/KxSurfaceFitPointCurve.h"

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxIdToIdMap.h"
#include "core/KxModel.h"
#include "core/KxValueIo.h"
#include "host/ClassRegistry.h"
#include "host/SetXFormPacket.h"
#include "host/Streams.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqISurfaceCurves.h"
#include "params/KxSurfaceParameterPoint.h"
#include "surfaces/KxSurface.h"

namespace {

// Builds a curve on a surface through an ordered list of points that are model objects of their
// own. ComputeCurve has Parameters turn the ids in m_points into (u, v) pairs and gives those to
// the kernel; a list that is too short or has an id without a point yields no curve. m_editable is
// a cached selection from the same list, marked stale on invalidation and rebuilt when next asked
// for. Losing or replacing a point produces a new list that goes through SetList. The trimmed
// class forwards to its input and has a fixed answer for the case that there is none.
constexpr int kUnknownName = 38;

ReferenceTarget* MakeLoadingWholeSurfaceFitPoint() { return new KxWholeSurfaceFitPointCurve(); }
ReferenceTarget* MakeLoadingTrimmedSurfaceFitPoint() { return new KxTrimmedSurfaceFitPointCurve(); }

struct SurfaceFitPointClassRegistration {
  SurfaceFitPointClassRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxWholeSurfaceFitPointCurveType), kKxSuperClassId,
                            &MakeLoadingWholeSurfaceFitPoint);
    ClassRegistry::Register(KxClassIdOf(Kx::KxTrimmedSurfaceFitPointCurveType), kKxSuperClassId,
                            &MakeLoadingTrimmedSurfaceFitPoint);
  }
};
// The registrations are a side effect of constructing this object during static initialisation, so
// it has to stay although nothing reads it.
const SurfaceFitPointClassRegistration g_surfaceFitPointClassRegistration;

WStr UnknownName() {
  // GetString can answer null, and the fixed word then stands in so that callers still get a name.
  const wchar_t* text = GetString(kUnknownName);
  return WStr(text != nullptr ? text : L"Unknown");
}

}  // namespace

uint32_t KxSurfaceFitPointCurve::SuperClassID() { return kKxSuperClassId; }

ReferenceTarget* KxSurfaceFitPointCurve::ConvertToSurfaceCVCurve(int t, int cvCount) {
  // The virtual InputSurface() lets the trimmed class share this code: it supplies the surface of
  // its input.
  return CreateSurfaceCVCurve(t, cvCount, InputSurface(), 1);
}

ReferenceTarget* KxSurfaceFitPointCurve::ConvertToSurfaceFitPointCurve(int t, int pointCount) {
  return CreateSurfaceFitPointCurve(t, pointCount, InputSurface(), 1);
}

// --- KxWholeSurfaceFitPointCurve: construction and queries -----------------------------------------

KxWholeSurfaceFitPointCurve::KxWholeSurfaceFitPointCurve() = default;

KxWholeSurfaceFitPointCurve::KxWholeSurfaceFitPointCurve(KxModel* model, KxSurface* surface,
                                                         const KxObjectIdArray& points)
    : Base(model, KxCurveRegistrationCode(Kx::KxWholeSurfaceFitPointCurveType)) {
  ReplaceReferenceAndNotify(kSurfaceSlot, surface);
  // One row per point and a single column. Load accepts no other shape for a list that has rows.
  m_points.SetSize(points.Count(), 1);
  m_points.Clear();
  for (int i = 0; i < points.Count(); ++i) {
    ReferenceTarget* id = points.Get(i);
    // Recording the curve as an owner is what lets CollectConnectedCurves get from a shared point
    // to the curves that use it. An id the model does not know is still stored, so places match
    // the given array, but Parameters then fails and no curve is built.
    if (auto* object = model != nullptr ? model->FindObject(id) : nullptr) object->AddOwner(ObjectId());
    m_points.Set(i, id);
  }
}

KxWholeSurfaceFitPointCurve::KxWholeSurfaceFitPointCurve(KxModel* model, KxSurface* surface,
                                                         const TqArray<TqGePoint2d>& uv, int t)
    : Base(model, KxCurveRegistrationCode(Kx::KxWholeSurfaceFitPointCurveType)) {
  // The surface must be in place before the points are made, because NewPoint hands m_surface to
  // the point it creates.
  ReplaceReferenceAndNotify(kSurfaceSlot, surface);
  m_points.SetSize(uv.length(), 1);
  m_points.Clear();
  for (int i = 0; i < uv.length(); ++i) m_points.Set(i, NewPoint(uv[i], t));
}

// The copy lists the same point ids as the original, so both use the same points until
// RemapReferences swaps in copies. The cached editable set is not copied.
KxWholeSurfaceFitPointCurve::KxWholeSurfaceFitPointCurve(const KxWholeSurfaceFitPointCurve& other)
    : Base(other),
      KxPointGridOwner(),
      m_closed(other.m_closed),
      m_surface(other.m_surface),
      m_trim(other.m_trim),
      m_points(other.m_points) {}

KxWholeSurfaceFitPointCurve& KxWholeSurfaceFitPointCurve::operator=(
    const KxWholeSurfaceFitPointCurve& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  // The cached set was chosen from the list that is about to be replaced.
  m_editable.MarkStale();
  m_closed = other.m_closed;
  m_surface = other.m_surface;
  m_trim = other.m_trim;
  m_points = other.m_points;
  return *this;
}

KxRuntimeTypeable* KxWholeSurfaceFitPointCurve::Copy() const {
  return new KxWholeSurfaceFitPointCurve(*this);
}

int KxWholeSurfaceFitPointCurve::PointCount() const { return m_points.Ids().Count(); }

ReferenceTarget* KxWholeSurfaceFitPointCurve::PointId(int i) const {
  // An index out of range is answered with null. CollectConnectedCurves depends on this, since it
  // asks for place -1 when the list is empty.
  return i >= 0 && i < PointCount() ? m_points.Ids()[i] : nullptr;
}

// Null comes back for a null id, for a curve without a model and for an object that is no surface
// parameter point, so callers have to test the result.
KxSurfaceParameterPoint* KxWholeSurfaceFitPointCurve::PointOf(ReferenceTarget* id) const {
  KxModel* model = Model();
  if (id == nullptr || model == nullptr) return nullptr;
  return KxSurfaceParameterPoint::Cast(model->FindObject(id));
}

// Needs the model and m_surface to be set already, as both are passed to the new point.
ReferenceTarget* KxWholeSurfaceFitPointCurve::NewPoint(const TqGePoint2d& uv, int t) {
  auto* point =
      new KxSurfaceParameterPoint(Model(), m_surface, uv.x, uv.y, static_cast<KxParameterPointType>(0), 1, t);
  // DeleteAlsoIdSet looks at this mark to decide that a point goes away together with the curve.
  point->SetAutoCreated(this);
  return point->ObjectId();
}

int KxWholeSurfaceFitPointCurve::EditablePointCount() { return Editable().Count(); }

TqGePoint2d KxWholeSurfaceFitPointCurve::EditablePoint(int t, int k) {
  // Brought up to date first, as the count and ids are: a stale set may list removed points.
  KxSurfaceParameterPoint* point = PointOf(EditablePointId(k));
  // The same answer as for a point that really lies at (0, 0); a caller that must tell them apart
  // can test EditablePointId.
  if (point == nullptr) return TqGePoint2d(0, 0);
  return TqGePoint2d(point->GetParameter(t, 0), point->GetParameter(t, 1));
}

ReferenceTarget* KxWholeSurfaceFitPointCurve::EditablePointId(int k) { return Editable().Id(k); }

// The count, id and position queries come through here, so a stale set is rebuilt before it is
// read. The result refers to the member itself and changes with the next rebuild.
const KxEditablePointSet& KxWholeSurfaceFitPointCurve::Editable() {
  if (!m_editable.IsCurrent()) UpdateEditablePoints();
  return m_editable;
}

void KxWholeSurfaceFitPointCurve::UpdateEditablePoints() {
  // The lambda resolves ids for the set; it gives null for an id that finds no point.
  m_editable.Rebuild(m_points.Ids(), [this](ReferenceTarget* id) { return PointOf(id); });
}

Kx::Status KxWholeSurfaceFitPointCurve::GetPointArray(KxObjectId2dArray& points) {
  points = m_points;
  return Kx::Success;
}

// A point may stand at several places. The reactions below use a count of zero to mean that an
// object is none of this curve's points.
int KxWholeSurfaceFitPointCurve::PointUseCount(ReferenceTarget* point) { return m_points.UseCount(point); }

// Two points are the least ComputeCurve accepts. Five points therefore give 3, and an empty or
// single-point list gives 0, not a negative number.
int KxWholeSurfaceFitPointCurve::PointsOverMinimum() { return PointCount() >= 2 ? PointCount() - 2 : 0; }

void KxWholeSurfaceFitPointCurve::Invalidate(int stopIfInvalid) {
  Base::Invalidate(stopIfInvalid);
  // Done whatever the base call decides, so the editable set goes stale even if the curve was
  // already invalid.
  m_editable.MarkStale();
}

// --- Rebuild ----------------------------------------------------------------------------------------

bool KxWholeSurfaceFitPointCurve::Parameters(int t, Interval& own, TqArray<TqGePoint2d>& uv) {
  const Tab<ReferenceTarget*>& ids = m_points.Ids();
  // Room for one extra pair, which ComputeCurve may append to close the curve.
  uv.setPhysicalLength(ids.Count() + 1);
  // The box of the curve's own surface, asked once: its points map their normalised places onto it
  // (what GetParameter does, without asking the surface per point).
  double uLo = 1.0, uHi = 1.0, vLo = 1.0, vHi = 1.0;
  // The starting values are never used for a point: without a surface the branch that reads the
  // box is not taken.
  if (m_surface != nullptr) m_surface->GetUntrimmedParameterRange(t, uLo, uHi, vLo, vHi);
  for (int i = 0; i < ids.Count(); ++i) {
    KxSurfaceParameterPoint* point = PointOf(ids[i]);
    // One missing point fails the whole list, because skipping it would silently give a curve of
    // another shape. The array may be partly filled by then, so the caller must not use it.
    if (point == nullptr) return false;
    // Narrows own by what the point reads: its surface and its parameters.
    point->GetPoint(t, own);
    if (point->InputSurface() == m_surface && m_surface != nullptr) {
      // A normalised place of 0.25 in a box from 2 to 10 gives 2 + 8 * 0.25 = 4. A point that sits
      // on some other surface takes the branch below and is read through GetParameter.
      uv.append(TqGePoint2d(uLo + (uHi - uLo) * point->GetNormalizedParameter(t, 0),
                            vLo + (vHi - vLo) * point->GetNormalizedParameter(t, 1)));
    } else {
      uv.append(TqGePoint2d(point->GetParameter(t, 0), point->GetParameter(t, 1)));
    }
  }
  return true;
}

ZqCurve* KxWholeSurfaceFitPointCurve::ComputeCurve(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  TqArray<TqGePoint2d> uv;
  ZqCurve* out = nullptr;
  // The count is tested first, so uv has a first and a last pair when it is used below.
  if (PointCount() >= 2 && Parameters(t, own, uv)) {
    // A closed list of (0, 0), (1, 0), (1, 1) gets a fourth pair (0, 0). If the last pair already
    // lies within kClosingDistance of the first, nothing is added, which avoids a last span of
    // almost no length. The temporary keeps append from reading an element of the array it is
    // changing.
    if (IsClosed() && uv[uv.length() - 1].distanceTo(uv[0]) > kClosingDistance) uv.append(TqGePoint2d(uv[0]));
    ZqSurface* surface = m_surface != nullptr ? m_surface->GetSurface(t, own) : nullptr;
    if (surface != nullptr) ZqI::CreateFitPntCurveOnSurface(uv, IsClosed(), surface, out);
  }
  // Set whether or not a curve came out. With too few points nothing narrows the interval, so the
  // null answer holds for all times until an invalidation.
  SetValidity(own);
  valid &= own;
  return out;
}

const ZqCurveOnSurface* KxWholeSurfaceFitPointCurve::KernelCurveAt(int t) {
  // The validity is dropped, so the caller learns nothing about how long the result holds and
  // should ask again for another time.
  Interval scratch = InfiniteTimeInterval;
  return ZqCurveOnSurface::Cast(GetCurve(t, scratch));
}

// --- Transform, deletion, copies --------------------------------------------------------------------

Kx::Status KxWholeSurfaceFitPointCurve::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  // A curve without a surface has nothing to add, which counts as success. The points are not
  // added either; only the surface and what it names go into the set.
  if (m_surface == nullptr) return Kx::Success;
  set.Add(m_surface->ObjectId());
  m_surface->AppendTransformAlsoIdSet(set);
  return Kx::Success;
}

Kx::Status KxWholeSurfaceFitPointCurve::DeleteAlsoIdSet(KxObjectIdSet& alsoDelete, KxObjectIdSet& owned) {
  const Tab<ReferenceTarget*>& ids = m_points.Ids();
  for (int i = 0; i < ids.Count(); ++i) {
    KxSurfaceParameterPoint* point = PointOf(ids[i]);
    if (point == nullptr) continue;
    // The two tests are independent: a point this curve created and also owns lands in both sets,
    // while one that was handed in by the caller may land in the owned set alone.
    if (point->AutoCreated() != 0) alsoDelete.Add(ids[i]);
    if (point->IsOwnedBy(ObjectId()) != 0) owned.Add(ids[i]);
  }
  return Base::DeleteAlsoIdSet(alsoDelete, owned);
}

Kx::Status KxWholeSurfaceFitPointCurve::CopyAlsoIdSet(KxObjectIdSet& set) {
  m_trim.AddToCopySet(*this, set);
  const Tab<ReferenceTarget*>& ids = m_points.Ids();
  for (int i = 0; i < ids.Count(); ++i) {
    KxSurfaceParameterPoint* point = PointOf(ids[i]);
    // The test skips a point repeated in the list or already collected by someone else.
    if (point == nullptr || set.Contains(ids[i])) continue;
    // Added before the point is asked for its own set, so that a walk leading back to this curve
    // finds the point already there.
    set.Add(ids[i]);
    point->CopyAlsoIdSet(set);
  }
  return Base::CopyAlsoIdSet(set);
}

int KxWholeSurfaceFitPointCurve::RemapReferences(KxIdToIdMap& map, BOOL notify) {
  m_trim.Remap(map);
  // A point the map has no copy for stays, as every other reference does.
  for (int i = 0; i < PointCount(); ++i) {
    ReferenceTarget* to = nullptr;
    if (PointId(i) != nullptr && map.Map(PointId(i), to) == Kx::Success && to != nullptr) m_points.Set(i, to);
  }
  // The cached set was built from the ids before remapping.
  m_editable.MarkStale();
  return Base::RemapReferences(map, notify);
}

// --- Reactions --------------------------------------------------------------------------------------

void KxWholeSurfaceFitPointCurve::DependentBeingDeleted(int t, ReferenceTarget* object) {
  // During the curve's own deletion its list is left alone.
  if (IsAboutToBeDeleted() || object == nullptr) return;
  if (m_surface != nullptr && object == m_surface->ObjectId()) {
    // Without its surface the curve has nothing to lie on, so it is made independent instead of
    // having its list edited.
    MakeNonDependent(t);
    return;
  }
  if (PointUseCount(object) == 0) return;
  // One of the points goes (the point tells its owners itself): it leaves every place, so no place
  // keeps an id that is gone.
  HoldForUndo(0, 0);
  Tab<ReferenceTarget*> order;
  for (int i = 0; i < PointCount(); ++i) {
    ReferenceTarget* id = PointId(i);
    // Each occurrence is dropped, not just the first: losing A from A, B, A, C leaves B, C.
    if (id != object) order.Append(1, &id);
  }
  // A closed curve needs three places here. The two left in the example above become an open
  // curve, and the flag is changed before SetList takes the new order.
  if (order.Count() < 3) m_closed = 0;
  SetList(order);
}

void KxWholeSurfaceFitPointCurve::ObjectReplaced(int, ReferenceTarget* old, ReferenceTarget* successor) {
  // Only points are dealt with here. A replaced surface is not in the point list, so the call
  // returns at this test.
  if (IsAboutToBeDeleted() || old == nullptr || PointUseCount(old) == 0) return;
  HoldForUndo(0, 0);
  Tab<ReferenceTarget*> order;
  for (int i = 0; i < PointCount(); ++i) {
    // The successor takes over each place the old point had, so the length, the order and any
    // repetition stay the same and the closed flag needs no check.
    ReferenceTarget* id = PointId(i) == old ? successor : PointId(i);
    order.Append(1, &id);
  }
  SetList(order);
}

void KxWholeSurfaceFitPointCurve::CollectConnectedCurves(KxObjectIdSet& set) {
  KxBitFlags& flags = BitFlags();
  if (flags.GetBit(KxBitFlags::kVisitMark)) return;
  // Set before the neighbours are visited. If the last point of A is the first of B, the walk goes
  // from A to B, finds A again through the shared point and stops at this mark instead of
  // recursing without end.
  flags.SetBit(KxBitFlags::kVisitMark, 1);
  KxModel* model = Model();
  const int n = PointCount();
  // An empty list gives places 0 and -1; both yield null and are skipped.
  for (int end : {0, n - 1}) {
    ReferenceTarget* id = PointId(end);
    KxSurfaceParameterPoint* point = PointOf(id);
    if (point == nullptr || model == nullptr) continue;
    for (int i = 0; i < point->OwnerCount(); ++i) {
      ReferenceTarget* ownerId = point->OwnerId(i);
      if (ownerId == ObjectId()) continue;
      // Owners of another class, such as objects that merely use the point, are passed over.
      auto* owner = dynamic_cast<KxWholeSurfaceFitPointCurve*>(model->FindObject(ownerId));
      if (owner == nullptr) continue;
      // The other curve's own ends: its first and its last place (a repeated point counts where it
      // ends the list, not where it first appears).
      if (owner->PointId(0) != id && owner->PointId(owner->PointCount() - 1) != id) continue;
      set.Add(ownerId);
      owner->CollectConnectedCurves(set);
    }
    // With a single point both ends are the same place, so the second pass would only repeat the
    // first.
    if (n == 1) break;
  }
  // Tested after the neighbours because one of them may have put this curve into the set on its
  // way back.
  if (set.Contains(ObjectId())) NotifyCollectConnectedCurves(set);
}

// --- Surface trim --------------------------------------------------------------------------------

KxSurface* KxWholeSurfaceFitPointCurve::SetTrimmedSurface(KxSurface* trimmedSurface, Kx::TrimType type) {
  return m_trim.Set(trimmedSurface, type);
}

Kx::Status KxWholeSurfaceFitPointCurve::TrimSurface(Kx::TrimType type) {
  return m_trim.Trim(*this, m_surface, type);
}

ZqCurve* KxWholeSurfaceFitPointCurve::SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type,
                                                       Interval& valid) {
  // The trim type comes from m_trim, so what the curve answers follows the last trim setting.
  return KxSurfaceTrim::TrimCurve(*this, m_surface, m_trim.Type(), t, surface, type, valid);
}

// --- References and animation children --------------------------------------------------------------

ReferenceTarget* KxWholeSurfaceFitPointCurve::ReferenceSlotTarget(int i) {
  // Only the surface is a reference slot. The points are held by id in m_points and are saved,
  // remapped and counted separately.
  return i == kSurfaceSlot ? m_surface : nullptr;
}

void KxWholeSurfaceFitPointCurve::AssignReferenceSlot(int i, ReferenceTarget* target) {
  // Anything but a surface (a damaged file) leaves none.
  if (i == kSurfaceSlot) m_surface = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
}

// The surface is child 0 and the point at place i is child i + 1, so four points make five
// children.
int KxWholeSurfaceFitPointCurve::SubAnimCount() { return PointCount() + 1; }

Animatable* KxWholeSurfaceFitPointCurve::SubAnimAt(int i) {
  if (i == 0) return m_surface;
  KxSurfaceParameterPoint* point = PointOf(PointId(i - 1));
  // A point that is not to be shown gives null but keeps its index, so the numbering of the other
  // children does not shift.
  return point != nullptr && point->ShowAsSubAnim() ? point : nullptr;
}

WStr KxWholeSurfaceFitPointCurve::SubAnimName(int i) {
  // The cast gives both branches one pointer type. A hidden point still gets its name here, since
  // ShowAsSubAnim is not asked.
  KxObject* child = i == 0 ? static_cast<KxObject*>(m_surface) : PointOf(PointId(i - 1));
  return child != nullptr ? WStr(child->Name()) : UnknownName();
}

ReferenceTarget* KxWholeSurfaceFitPointCurve::AnimGraphChildAt(int i) { return i == 0 ? m_surface : nullptr; }

HostClassId KxWholeSurfaceFitPointCurve::ClassID() {
  return KxClassIdOf(Kx::KxWholeSurfaceFitPointCurveType);
}

WStr KxWholeSurfaceFitPointCurve::ClassName() { return WStr(L"KxWholeSurfaceFitPointCurve"); }

// --- Chunks and snapshot ----------------------------------------------------------------------------

IOResult KxWholeSurfaceFitPointCurve::Save(ISave* isave) {
  IOResult result = KxSurfaceFitPointCurve::Save(isave);
  if (result != IOResultOk) return result;
  // The ids go before the state because Load insists on this order.
  isave->StartChunk(kKxSurfaceFitPointIdsChunk);
  result = m_points.Save(isave);
  isave->FinishChunk();
  if (result != IOResultOk) return result;
  isave->StartChunk(kKxSurfaceFitPointStateChunk);
  result = KxWriteInt32(isave, m_closed);
  if (result == IOResultOk) result = m_trim.Save(isave, *this);
  isave->FinishChunk();
  return result;
}

IOResult KxWholeSurfaceFitPointCurve::Load(ILoad* iload) {
  IOResult result = KxSurfaceFitPointCurve::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  // Data that ends after the curve part loads as a curve without points.
  if (result == IOResultEnd) return IOResultOk;
  if (result != IOResultOk) return result;
  // Some other chunk is skipped and the load succeeds, with ids and state left as they were.
  if (iload->EnteredChunkId() != kKxSurfaceFitPointIdsChunk) return iload->LeaveChunk();
  // Loaded in place: the stream fills the ids in once every object exists.
  result = m_points.Load(iload);
  const IOResult left = iload->LeaveChunk();
  if (result != IOResultOk) return IOResultError;
  if (left != IOResultOk) return left;
  long rows = 0, cols = 0;
  // A list without rows may have any column count; one with rows must have exactly one column,
  // because the class treats an index into the ids as a place along the curve.
  m_points.GetSize(rows, cols);
  // Not reset: the stream still holds fix-ups into the grid.
  if ((rows > 0 && cols != 1) || rows > kMaxLoadedPoints) return IOResultError;
  // The state follows the ids; anything else is a damaged file.
  result = iload->EnterChunk();
  if (result != IOResultOk) return IOResultError;
  int32_t closed = 0;
  // A wrong chunk id is noted as an error instead of returned at once, so that LeaveChunk still
  // runs.
  IOResult read = iload->EnteredChunkId() == kKxSurfaceFitPointStateChunk ? IOResultOk : IOResultError;
  if (read == IOResultOk) read = KxReadInt32(iload, closed);
  if (read == IOResultOk) read = m_trim.Load(iload);
  const IOResult stateLeft = iload->LeaveChunk();
  if (read != IOResultOk) return IOResultError;
  if (stateLeft != IOResultOk) return stateLeft;
  // Any value but zero counts as closed and is stored as 1.
  m_closed = closed != 0 ? 1 : 0;
  m_editable.MarkStale();
  return IOResultOk;
}

IOResult KxWholeSurfaceFitPointCurve::SaveState(ISave* isave, BOOL callBase) {
  IOResult result = KxSurfaceFitPointCurve::SaveState(isave, callBase);
  // Ids, closed flag, trim: without chunk ids the order is the only thing LoadState can go by.
  if (result == IOResultOk) result = m_points.Save(isave);
  if (result == IOResultOk) result = KxWriteInt32(isave, m_closed);
  if (result == IOResultOk) result = m_trim.SaveState(isave);
  return result;
}

IOResult KxWholeSurfaceFitPointCurve::LoadState(ILoad* iload, BOOL callBase) {
  IOResult result = KxSurfaceFitPointCurve::LoadState(iload, callBase);
  if (result != IOResultOk) return result;
  // The three values are read into locals, so a failed read leaves the list, flag and trim
  // untouched. The base part has been restored by then.
  KxObjectId2dArray points(0, 1);
  int32_t closed = 0;
  KxSurfaceTrim trim;
  if (points.Load(iload) != IOResultOk || KxReadInt32(iload, closed) != IOResultOk ||
      trim.LoadState(iload) != IOResultOk) {
    return IOResultError;
  }
  m_trim = trim;
  m_points = points;
  m_closed = closed != 0 ? 1 : 0;
  // Drops the curve built from the old points and marks the editable set stale as well.
  Invalidate(1);
  return IOResultOk;
}

// --- KxTrimmedSurfaceFitPointCurve ------------------------------------------------------------------

KxSurface* KxTrimmedSurfaceFitPointCurve::SetTrimmedSurface(KxSurface* trimmedSurface, Kx::TrimType type) {
  return Input() != nullptr ? Input()->SetTrimmedSurface(trimmedSurface, type) : nullptr;
}
Kx::TrimType KxTrimmedSurfaceFitPointCurve::TrimType() {
  // TrimNone without an input, so a caller sees a curve that does not trim.
  return Input() != nullptr ? Input()->TrimType() : Kx::TrimNone;
}
int KxTrimmedSurfaceFitPointCurve::CanTrim() { return Input() != nullptr ? Input()->CanTrim() : 0; }
Kx::Status KxTrimmedSurfaceFitPointCurve::TrimSurface(Kx::TrimType type) {
  return Input() != nullptr ? Input()->TrimSurface(type) : Kx::Failure;
}
ZqCurve* KxTrimmedSurfaceFitPointCurve::SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type,
                                                         Interval& valid) {
  if (Input() == nullptr) return nullptr;
  // The surface and trim type are the input's, but the curve offered is this one, cut to its
  // trimmed extent.
  return KxSurfaceTrim::TrimCurve(*this, Input()->InputSurface(), Input()->TrimType(), t, surface, type,
                                  valid);
}

ReferenceTarget* KxTrimmedSurfaceFitPointCurve::GetTransformId() {
  return Input() != nullptr ? Input()->GetTransformId() : nullptr;
}
Kx::Status KxTrimmedSurfaceFitPointCurve::SetClosed(int flag) {
  return Input() != nullptr ? Input()->SetClosed(flag) : Kx::Failure;
}
int KxTrimmedSurfaceFitPointCurve::IsClosed() { return Input() != nullptr ? Input()->IsClosed() : 0; }
Kx::Status KxTrimmedSurfaceFitPointCurve::UnClose(int t) {
  return Input() != nullptr ? Input()->UnClose(t) : Kx::Failure;
}
int KxTrimmedSurfaceFitPointCurve::EditablePointCount() {
  return Input() != nullptr ? Input()->EditablePointCount() : 0;
}
TqGePoint2d KxTrimmedSurfaceFitPointCurve::EditablePoint(int t, int k) {
  return Input() != nullptr ? Input()->EditablePoint(t, k) : TqGePoint2d(0, 0);
}
ReferenceTarget* KxTrimmedSurfaceFitPointCurve::EditablePointId(int k) {
  return Input() != nullptr ? Input()->EditablePointId(k) : nullptr;
}
Kx::Status KxTrimmedSurfaceFitPointCurve::GetPointArray(KxObjectId2dArray& points) {
  // Without an input the caller's array is left unchanged, so the status must be looked at before
  // using it.
  return Input() != nullptr ? Input()->GetPointArray(points) : Kx::Failure;
}
int KxTrimmedSurfaceFitPointCurve::PointUseCount(ReferenceTarget* point) {
  return Input() != nullptr ? Input()->PointUseCount(point) : 0;
}
Kx::Status KxTrimmedSurfaceFitPointCurve::FusePoint(ReferenceTarget* oldPoint, ReferenceTarget* newPoint) {
  return Input() != nullptr ? Input()->FusePoint(oldPoint, newPoint) : Kx::Failure;
}
Kx::Status KxTrimmedSurfaceFitPointCurve::UnFusePoint(int t, ReferenceTarget* point) {
  return Input() != nullptr ? Input()->UnFusePoint(t, point) : Kx::Failure;
}
KxSurface* KxTrimmedSurfaceFitPointCurve::InputSurface() {
  return Input() != nullptr ? Input()->InputSurface() : nullptr;
}
Kx::Status KxTrimmedSurfaceFitPointCurve::SetInputSurface(KxSurface* surface) {
  return Input() != nullptr ? Input()->SetInputSurface(surface) : Kx::Failure;
}
Kx::Status KxTrimmedSurfaceFitPointCurve::Extend(int t, double parameter, TqGePoint3d position) {
  return Input() != nullptr ? Input()->Extend(t, parameter, position) : Kx::Failure;
}
Kx::Status KxTrimmedSurfaceFitPointCurve::MakeFirst(int t, double parameter) {
  // The parameter is passed on unconverted, so the input reads it as one of its own.
  return Input() != nullptr ? Input()->MakeFirst(t, parameter) : Kx::Failure;
}
Kx::Status KxTrimmedSurfaceFitPointCurve::MakeFirst(int t, int index) {
  // An int argument selects this overload and a double the one above: 2 asks for a place in the
  // list, 2.0 for a parameter.
  return Input() != nullptr ? Input()->MakeFirst(t, index) : Kx::Failure;
}
Kx::Status KxTrimmedSurfaceFitPointCurve::InsertPoint(int t, double parameter) {
  return Input() != nullptr ? Input()->InsertPoint(t, parameter) : Kx::Failure;
}
int KxTrimmedSurfaceFitPointCurve::PointsOverMinimum() {
  // Counts the points of the uncut input, including any that lie outside the trimmed part.
  return Input() != nullptr ? Input()->PointsOverMinimum() : 0;
}
Kx::Status KxTrimmedSurfaceFitPointCurve::RemovePoint(int index) {
  return Input() != nullptr ? Input()->RemovePoint(index) : Kx::Failure;
}
void KxTrimmedSurfaceFitPointCurve::UpdateEditablePoints() {
  // The set that is refreshed belongs to the input; this class has none in these methods.
  if (Input() != nullptr) Input()->UpdateEditablePoints();
}
Kx::Status KxTrimmedSurfaceFitPointCurve::SetTransform(int t, const SetXFormPacket& packet) {
  return Input() != nullptr ? Input()->SetTransform(t, packet) : Kx::Failure;
}
TqGeMatrix3d KxTrimmedSurfaceFitPointCurve::GetTransform(int t, Interval& valid) {
  // Without an input the answer is the identity and valid is not narrowed.
  return Input() != nullptr ? Input()->GetTransform(t, valid) : TqGeMatrix3d::kIdentity;
}

HostClassId KxTrimmedSurfaceFitPointCurve::ClassID() {
  return KxClassIdOf(Kx::KxTrimmedSurfaceFitPointCurveType);
}

WStr KxTrimmedSurfaceFitPointCurve::ClassName() { return WStr(L"KxTrimmedSurfaceFitPointCurve"); }
