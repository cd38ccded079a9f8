// KxNSidedBlendSurface: construction and copies, the boundary list with its edge ids, the build, corner
// points, the connected-surface walk, references, chunks, the undo snapshot and the class registration.
#include "surfaces/KxNSidedBlendSurface.h"

#include <memory>
#include <vector>

#include "core/KxBitFlags.h"
#include "core/KxClassIds.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "curves/KxCurve.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqISweeps.h"
#include "kernel/ZqSurface.h"
#include "surfaces/KxListReferences.h"
#include "ui/KxUINSidedBlendSurface.h"

namespace {

// Gives the host's class registry its way to create an empty blend. The new object has no model
// and no boundaries until Load and the reference slots fill it.
ReferenceTarget* MakeLoadingNSidedBlend() { return new KxNSidedBlendSurface(); }

// Registers the class from its constructor, so the namespace-scope constant below does the work
// during static initialization and no explicit call is needed.
struct NSidedBlendRegistration {
  NSidedBlendRegistration() {
    // The class id here comes from the same expression as ClassID(), so the id an object reports
    // is the one the registry knows.
    ClassRegistry::Register(KxClassIdOf(Kx::KxNSidedBlendSurfaceType), kKxSuperClassId,
                            &MakeLoadingNSidedBlend);
  }
};
const NSidedBlendRegistration g_nSidedBlendRegistration;

constexpr int kBoundaries = 0;

// Ids in the lists are ReferenceTarget pointers. The dynamic_cast crosses from the host's base
// class to the runtime-type base, which KxObject::Cast works on.
KxObject* ObjectOf(ReferenceTarget* target) {
  return target != nullptr ? KxObject::Cast(dynamic_cast<KxRuntimeTypeable*>(target)) : nullptr;
}

// False for null, so a caller that allows an empty slot has to test for null first, as
// AssignReferenceSlot does.
bool IsInputKind(const KxObject* o) {
  return o != nullptr && (o->IsKindOf(Kx::KxCurveType) || o->IsKindOf(Kx::KxSurfaceType));
}

}  // namespace

// --- Construction ------------------------------------------------------------------------------------

KxNSidedBlendSurface::KxNSidedBlendSurface() = default;

KxNSidedBlendSurface::KxNSidedBlendSurface(KxModel* model) : KxSurface(model, Kx::KxNSidedBlendSurfaceType) {}

KxNSidedBlendSurface::KxNSidedBlendSurface(const KxNSidedBlendSurface& other)
    : KxSurface(other), m_lists(other.m_lists), m_edges(other.m_edges) {}

KxNSidedBlendSurface& KxNSidedBlendSurface::operator=(const KxNSidedBlendSurface& other) {
  if (this == &other) return *this;
  KxSurface::AssignFrom(other, 1);
  m_lists = other.m_lists;
  m_edges = other.m_edges;
  return *this;
}

KxNSidedBlendSurface::~KxNSidedBlendSurface() = default;

KxRuntimeTypeable* KxNSidedBlendSurface::Copy() const { return new KxNSidedBlendSurface(*this); }

// --- The boundary list -------------------------------------------------------------------------------

bool KxNSidedBlendSurface::Acceptable(KxObject* input) {
  // An input that already depends on this blend would close a loop: computing the blend asks the
  // input for its geometry, which would in turn ask for the blend's.
  return input != nullptr && WouldDependOnItself(input->ObjectId()) == 0;
}

// Shared by the four append and insert methods. An index equal to CurveCount() appends, and the
// checks come before the undo record, so a refused call leaves no trace.
Kx::Status KxNSidedBlendSurface::Insert(KxObject* input, ZqSurfaceEdgeId edge, int index) {
  if (!Acceptable(input) || index < 0 || index > CurveCount()) return Kx::Failure;
  HoldForUndo(0, 0);
  // The references are released while the list still has its old layout, because slots are
  // numbered by position. Inserting X at 1 into {A, B} gives {A, X, B}, so B moves from slot
  // Base() + 1 to Base() + 2; releasing all before the edit and restoring all after it keeps slots
  // and entries matched.
  KxReleaseListReferences(*this, m_lists, Base());
  m_lists.Insert(kBoundaries, index, input->ObjectId());
  // Goes in at the same index as the boundary, since ComputeSurface, GetCornerPoints and WriteBody
  // pair the two by position alone.
  m_edges.Insert(index, 1, &edge);
  KxRestoreListReferences(*this, m_lists, Base());
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxNSidedBlendSurface::AppendCurve(KxCurve* c) {
  return Insert(c, ZqSurfaceEdgeId(), CurveCount());
}

Kx::Status KxNSidedBlendSurface::AppendCurve(KxSurface* s, ZqSurfaceEdgeId edge) {
  return Insert(s, edge, CurveCount());
}

Kx::Status KxNSidedBlendSurface::InsertCurve(KxCurve* c, int index) {
  return Insert(c, ZqSurfaceEdgeId(), index);
}

Kx::Status KxNSidedBlendSurface::InsertCurve(KxSurface* s, ZqSurfaceEdgeId edge, int index) {
  return Insert(s, edge, index);
}

Kx::Status KxNSidedBlendSurface::DeleteCurve(int index) {
  if (index < 0 || index >= CurveCount()) return Kx::Failure;
  // Comes before the first change, so that the state held for undo still has the boundary and its
  // edge id.
  HoldForUndo(0, 0);
  KxReleaseListReferences(*this, m_lists, Base());
  m_lists.Remove(kBoundaries, index);
  // The edge array may be shorter than the list; GetEdgeId answers the default id for the missing
  // tail, so there is then nothing to remove.
  if (index < m_edges.Count()) m_edges.Delete(index, 1);
  KxRestoreListReferences(*this, m_lists, Base());
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// Turns a stored id into an object: through the model when there is one, otherwise by casting the
// id itself. Null covers a bad index and an emptied slot alike.
KxObject* KxNSidedBlendSurface::InputAt(int i) {
  if (i < 0 || i >= CurveCount()) return nullptr;
  ReferenceTarget* id = nullptr;
  if (m_lists.Get(kBoundaries, i, id) != Kx::Success || id == nullptr) return nullptr;
  KxModel* model = Model();
  return model != nullptr ? model->GetObject(id) : ObjectOf(id);
}

KxCurve* KxNSidedBlendSurface::GetCurve(int i) { return KxCurve::Cast(InputAt(i)); }

KxSurface* KxNSidedBlendSurface::GetSurface(int i) { return KxSurface::Cast(InputAt(i)); }

// The bound is the edge array's own count and not CurveCount(), so a boundary without a stored
// edge still gets a usable default.
ZqSurfaceEdgeId KxNSidedBlendSurface::GetEdgeId(int i) const {
  return i >= 0 && i < m_edges.Count() ? m_edges[i] : ZqSurfaceEdgeId();
}

// --- Build and corner points -------------------------------------------------------------------------

ZqSurface* KxNSidedBlendSurface::ComputeSurface(int t, Interval& valid) {
  if (CurveCount() < 3) return nullptr;
  // Collects the validity of the inputs separately and is merged into valid once, after the loop.
  Interval own = InfiniteTimeInterval;
  Tab<ZqObject*> objects;
  Tab<ZqSurfaceEdgeId> edges;
  bool complete = true;
  for (int k = 0; k < CurveCount() && complete; ++k) {
    KxObject* input = InputAt(k);
    if (input == nullptr) {
      complete = false;
      break;
    }
    ZqObject* g = nullptr;
    if (KxSurface* s = KxSurface::Cast(input)) {
      g = s->GetSurface(t, own);
    } else if (KxCurve* c = KxCurve::Cast(input)) {
      g = c->GetCurve(t, own);
    } else {
      // Skipping the edge append together with the object keeps both arrays parallel. Five entries
      // with one of another kind leave four objects and four edge ids, which can still be built.
      continue;  // neither: passed over, with its edge id
    }
    if (g == nullptr) {
      complete = false;
      break;
    }
    const ZqSurfaceEdgeId edge = GetEdgeId(k);
    objects.Append(1, &g);
    edges.Append(1, &edge);
  }
  // Done before the failure test, so a null result also carries the interval of the inputs read up
  // to that point.
  valid &= own;
  if (!complete || objects.Count() < 3 || objects.Count() > 4) return nullptr;
  ZqSurface* out = nullptr;
  ZqI::CreateNSidedBlendSurface(objects, edges, out);
  return out;
}

// Walks the boundaries and gathers distinct end points. For curves A-B, B-C, C-D and D-A, the
// first gives A and B, the second adds C, the third adds D, and the loop stops without reading the
// fourth. Three curves closing a triangle yield only three points, so the result is 0.
int KxNSidedBlendSurface::GetCornerPoints(int t, TqGePoint3d& p1, TqGePoint3d& p2, TqGePoint3d& p3,
                                          TqGePoint3d& p4) {
  TqGePoint3d found[4];
  int k = 0;
  // Drops a point equal to one already found, since neighbouring boundaries share their corners.
  // It does not check for room, so callers must make sure k is below 4.
  auto offer = [&](const TqGePoint3d& p) {
    for (int j = 0; j < k; ++j) {
      if (p.isEqualTo(found[j])) return;
    }
    found[k++] = p;
  };
  for (int i = 0; i < CurveCount() && k < 4; ++i) {
    KxObject* input = InputAt(i);
    Interval scratch = InfiniteTimeInterval;
    // Owns the edge curve made for a surface boundary, freeing it at the end of each pass. A curve
    // boundary's geometry belongs to its object and is only borrowed through the raw pointer.
    std::unique_ptr<ZqCurve> edge;
    const ZqCurve* boundary = nullptr;
    if (KxSurface* s = KxSurface::Cast(input)) {
      ZqSurface* g = s->GetSurface(t, scratch);
      if (g == nullptr) return 0;
      ZqCurve* made = nullptr;
      if (ZqI::CreateEdgeCurve(g, GetEdgeId(i), made) == ZqI::eOk) edge.reset(made);
      boundary = edge.get();
    } else if (KxCurve* c = KxCurve::Cast(input)) {
      boundary = c->GetCurve(t, scratch);
    }
    // A curve without geometry, or an edge curve that could not be made, is passed over; the
    // remaining boundaries may still supply four points.
    if (boundary == nullptr) continue;
    double start = 0.0, end = 0.0;
    boundary->ParameterRange(start, end);
    TqGePoint3d p;
    if (boundary->Evaluate(start, p) == ZqI::eOk) offer(p);
    // The start point may just have filled the fourth place, so the room is tested again before
    // the end point is offered.
    if (k < 4 && boundary->Evaluate(end, p) == ZqI::eOk) offer(p);
  }
  if (k < 4) return 0;
  p1 = found[0];
  p2 = found[1];
  p3 = found[2];
  p4 = found[3];
  return 1;
}

// --- Model protocol ----------------------------------------------------------------------------------

Kx::Status KxNSidedBlendSurface::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  for (int k = 0; k < CurveCount(); ++k) {
    KxObject* input = InputAt(k);
    if (input == nullptr) continue;
    set.Add(input->ObjectId());
    input->AppendTransformAlsoIdSet(set);
  }
  return Kx::Success;
}

// The visit mark ends the recursion when surfaces lead back to one another. Past it, the walk goes
// on only if this blend's id or one of its boundaries is already in the set.
void KxNSidedBlendSurface::CollectConnectedSurfaces(KxObjectIdSet& set) {
  if (BitFlags().GetBit(KxBitFlags::kVisitMark)) return;
  BitFlags().SetBit(KxBitFlags::kVisitMark, 1);
  if (!set.Contains(ObjectId())) {
    bool reached = false;
    for (int k = 0; k < CurveCount() && !reached; ++k) {
      ReferenceTarget* id = nullptr;
      reached = m_lists.Get(kBoundaries, k, id) == Kx::Success && id != nullptr && set.Contains(id);
    }
    if (!reached) return;
  }
  set.Add(ObjectId());
  for (int k = 0; k < CurveCount(); ++k) {
    KxSurface* s = GetSurface(k);
    if (s == nullptr) continue;
    // Added before the recursive call, so that a boundary which is itself an N-sided blend finds
    // its own id in the set and passes the entry test.
    set.Add(s->ObjectId());
    s->CollectConnectedSurfaces(set);
  }
  NotifyCollectConnectedSurfaces(set);
  // Comes last, so that the id stays in the set while the boundaries and dependents are walked and
  // can be found there.
  if (HasBeenTrimmed() != 0) set.Remove(ObjectId());
}

KxUIObject* KxNSidedBlendSurface::UIObject(int which) {
  if (which == 0 || which == 42) return CachedUIObject<KxUINSidedBlendSurface>(this);
  return KxSurface::UIObject(which);
}

// --- References --------------------------------------------------------------------------------------

int KxNSidedBlendSurface::ReferenceSlotCount() { return Base() + m_lists.ElementCount(); }

// Slots from Base() on are a flat index across both lists. As list 1 is empty, that index equals
// the position in list 0; id stays null if the lookup does not set it.
ReferenceTarget* KxNSidedBlendSurface::ReferenceSlotTarget(int i) {
  const int base = Base();
  if (i < base) return KxSurface::ReferenceSlotTarget(i);
  ReferenceTarget* id = nullptr;
  m_lists.Get(i - base, id);
  return id;
}

void KxNSidedBlendSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  const int base = Base();
  if (i < base) {
    KxSurface::AssignReferenceSlot(i, target);
    return;
  }
  // Null is let through to empty a slot. The entry keeps its place, so later boundaries stay lined
  // up with their edge ids, and ComputeSurface answers null while the gap remains.
  if (target != nullptr && !IsInputKind(ObjectOf(target))) return;
  m_lists.Set(i - base, target);
}

// --- Class identity ----------------------------------------------------------------------------------

HostClassId KxNSidedBlendSurface::ClassID() { return KxClassIdOf(Kx::KxNSidedBlendSurfaceType); }
WStr KxNSidedBlendSurface::ClassName() { return WStr(L"KxNSidedBlendSurface"); }
uint32_t KxNSidedBlendSurface::SuperClassID() { return kKxSuperClassId; }

// --- Chunks and snapshots ----------------------------------------------------------------------------

IOResult KxNSidedBlendSurface::WriteBody(ISave* isave) const {
  isave->StartChunk(kKxNSidedBlendChunk);
  IOResult result = m_lists.Save(isave);
  // Writes exactly CurveCount() edge ids, going through GetEdgeId to fill any gap with the
  // default, because the readers take their number from the list count and not from the stream.
  for (int k = 0; k < CurveCount() && result == IOResultOk; ++k) result = GetEdgeId(k).Save(isave);
  isave->FinishChunk();
  return result;
}

// The size test comes before the allocation, so a damaged count cannot ask for a huge array. With
// 24 bytes left, 3 passes and 4 is refused; a negative n becomes a huge unsigned value and is
// refused too.
IOResult KxNSidedBlendSurface::ReadEdges(ILoad* iload, int n, Tab<ZqSurfaceEdgeId>& edges) const {
  // Each edge id is a chunk of its own: no more can follow than the chunk has bytes for.
  if (static_cast<uint64_t>(n) > iload->BytesLeftInChunk() / 8) return IOResultError;
  if (edges.SetCount(n) != n) return IOResultError;
  for (int k = 0; k < n; ++k) {
    ZqSurfaceEdgeId edge;
    if (edge.Load(iload) != IOResultOk) return IOResultError;
    edges[k] = edge;
  }
  return IOResultOk;
}

IOResult KxNSidedBlendSurface::Save(ISave* isave) {
  const IOResult result = KxSurface::Save(isave);
  if (result != IOResultOk) return result;
  return WriteBody(isave);
}

IOResult KxNSidedBlendSurface::Load(ILoad* iload) {
  IOResult result = KxSurface::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  // No further chunk is accepted as a blend without boundaries.
  if (result == IOResultEnd) return IOResultOk;
  if (result != IOResultOk) return result;
  // The boundaries come back through the reference slots: the file's ids are only read past. The
  // second list is always empty.
  std::vector<int32_t> counts;
  KxObjectIdArrayArray lists(2);
  Tab<ZqSurfaceEdgeId> edges;
  // The order matters: counts[1] is looked at only once the counts were read, and the edge ids
  // follow the lists in the stream. The lists get their full size here so that the reference slots
  // exist when the host assigns them.
  bool ok = KxReadListCounts(iload, 2, counts) && counts[1] == 0 && KxMakeSizedLists(counts, lists) &&
            ReadEdges(iload, counts[0], edges) == IOResultOk;
  // The chunk is left even after a failed read, which is why ok is tested only afterwards.
  const IOResult left = iload->LeaveChunk();
  if (!ok) return IOResultError;
  if (left != IOResultOk) return left;
  // Members change only after every check has passed, so an error above keeps the old lists and
  // edge ids together.
  m_lists = lists;
  m_edges = edges;
  ClearCaches();
  return IOResultOk;
}

IOResult KxNSidedBlendSurface::SaveState(ISave* isave, BOOL callBase) {
  const IOResult result = KxSurface::SaveState(isave, callBase);
  if (result != IOResultOk) return result;
  return WriteBody(isave);
}

IOResult KxNSidedBlendSurface::LoadState(ILoad* iload, BOOL callBase) {
  IOResult result = KxSurface::LoadState(iload, callBase);
  if (result != IOResultOk) return result;
  // Unlike in Load, a missing chunk is an error here, since SaveState writes the chunk even for an
  // empty list.
  if ((result = iload->EnterChunk()) != IOResultOk) return result;
  // The undo stream resolves ids as it reads them, so a scratch container is safe here.
  KxObjectIdArrayArray lists(2);
  Tab<ZqSurfaceEdgeId> edges;
  // The element counts must add up to the number of ids held, and list 1 must be empty, before
  // list 0's count is used to read the edge ids.
  const bool ok = lists.Load(iload) == IOResultOk && lists.ElementCount() == lists.Ids().Count() &&
                  lists.ElementCount(1) == 0 && ReadEdges(iload, lists.ElementCount(0), edges) == IOResultOk;
  const IOResult left = iload->LeaveChunk();
  if (!ok) return IOResultError;
  if (left != IOResultOk) return left;
  m_lists = lists;
  m_edges = edges;
  return IOResultOk;
}
