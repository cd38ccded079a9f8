// KxPoint: the cached position and error point, the fused flag, grid queries, making a point free,
// base chunks and the post-load conversion of older files.
#include "params/KxPoint.h"

#include <new>

#include "core/KxBuildScope.h"
#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxModel.h"
#include "core/KxObjectId2dArray.h"
#include "core/KxObjectIdSet.h"
#include "core/KxSlabCallback.h"
#include "core/KxValueIo.h"
#include "host/Streams.h"
#include "params/KxNonDependentPoint.h"
#include "params/KxReal.h"

namespace {

enum class GridKind { Other, Curve, Surface };

// Only the whole fit-point curve and the fit-point surface place their points in a grid that the
// position queries read; trimmed and surface fit-point curves are not recognised.
GridKind KindOf(KxObject* owner) {
  if (owner == nullptr) return GridKind::Other;
  if (owner->Type() == Kx::KxWholeFitPointCurveType) return GridKind::Curve;
  if (owner->Type() == Kx::KxFitPointSurfaceType) return GridKind::Surface;
  return GridKind::Other;
}

const KxObjectId2dArray* GridOf(KxObject* owner) {
  auto* grid = dynamic_cast<KxPointGridOwner*>(owner);
  return grid != nullptr ? &grid->GetPointArray() : nullptr;
}

}  // namespace

// The callback that runs AfterLoad once the file's objects exist and their pointers are fixed. The
// point and the callback know each other, so whichever goes first tells the other. A load makes one a
// point, so it is carved from slabs.
class KxPoint::PostLoad : public KxSlabCallback {
 public:
  explicit PostLoad(KxPoint* point) : m_point(point) {
    static_assert(sizeof(PostLoad) <= kLargest, "a slab carves it");
  }
  ~PostLoad() override {
    if (m_point != nullptr) m_point->m_postLoad = nullptr;
  }
  void RunAfterLoad(ILoad*) override {
    if (m_point != nullptr) {
      KxPoint* point = m_point;
      point->m_postLoad = nullptr;
      m_point = nullptr;
      point->AfterLoad();
    }
    delete this;
  }
  void Forget() { m_point = nullptr; }

 private:
  KxPoint* m_point;
};

KxPoint::KxPoint() = default;

KxPoint::KxPoint(KxModel* model, Kx::Types type) : KxNamedObject(model, type) {}

KxPoint::KxPoint(const KxPoint& other) : KxNamedObject(other) {
  BitFlags().SetBit(KxBitFlags::kFused, FALSE);
}

KxPoint::~KxPoint() { DetachPostLoad(); }

void KxPoint::DetachPostLoad() {
  if (m_postLoad != nullptr) m_postLoad->Forget();
  m_postLoad = nullptr;
}

void KxPoint::AssignFrom(const KxPoint& other, BOOL includeBase) {
  if (includeBase) {
    KxNamedObject::AssignFrom(other, includeBase);
    BitFlags().SetBit(KxBitFlags::kFused, other.IsFused());
  }
  ClearCaches();
}

void KxPoint::ClearCaches() {
  m_point.reset();
  m_errorPoint.reset();
  MarkCacheDropped();
}

Kx::Status KxPoint::SetPoint(int, TqGePoint3d) { return Kx::Failure; }

Kx::Status KxPoint::CreateControllers() { return Kx::Success; }

TqGePoint3d* KxPoint::ComputeErrorPoint(int, Interval&) { return nullptr; }

TqGePoint3d* KxPoint::GetPoint(int t, Interval& valid) {
  if (HoldsCacheAt(t)) {
    valid &= ValidityInterval();
    return m_point.get();
  }
  // A cycle of references (a damaged file): the null answer holds for t alone.
  if (m_computing) {
    valid &= Interval(t, t);
    return nullptr;
  }
  m_computing = true;
  // Inputs not cached at t are built first, deepest first, so deep chains never recurse per level.
  const KxBuildScope inputsFirst(*this, t);
  if (inputsFirst.Refused()) {
    m_computing = false;
    valid &= Interval(t, t);
    return nullptr;
  }
  ClearCaches();
  Interval own = InfiniteTimeInterval;
  m_point.reset(ComputePoint(t, own));
  m_computing = false;
  SetValidity(own);
  MarkCacheHeld();
  // A failure holds only as long as what it was built from: cached and passed on like a position.
  valid &= own;
  return m_point.get();
}

TqGePoint3d* KxPoint::GetErrorPoint(int t) {
  if (!ValidityInterval().InInterval(t)) ClearCaches();
  if (m_errorPoint == nullptr && !m_computing) {
    // A scratch interval: the error point never decides how long the cached point holds.
    Interval scratch = InfiniteTimeInterval;
    m_computing = true;
    m_errorPoint.reset(ComputeErrorPoint(t, scratch));
    m_computing = false;
  }
  return m_errorPoint.get();
}

void KxPoint::SetFused(int fused) {
  HoldForUndo(0, 0);
  BitFlags().SetBit(KxBitFlags::kFused, fused != 0);
  InvalidateForEdit(Kx::EditGeometry);
}

int KxPoint::IsShared() {
  KxModel* model = Model();
  return model != nullptr ? model->IsUnFusablePoint(ObjectId(), 0) : 0;
}

Kx::Status KxPoint::GetPosition(int i, int& row, int& col) {
  row = -1;
  col = -1;
  KxModel* model = Model();
  ReferenceTarget* id = OwnerId(i);
  KxObject* owner = id != nullptr && model != nullptr ? model->GetObject(id) : nullptr;
  const GridKind kind = KindOf(owner);
  const KxObjectId2dArray* grid = GridOf(owner);
  if (kind == GridKind::Other || grid == nullptr) return Kx::Failure;
  // Absent from the grid: success with (-1, -1), which tells it apart from an owner of another kind.
  int r = -1;
  int c = -1;
  if (grid->Lookup(ObjectId(), r, c) != Kx::Success) return Kx::Success;
  row = r;
  col = kind == GridKind::Curve ? -1 : c;
  return Kx::Success;
}

Kx::Status KxPoint::GetPointRow(KxObjectIdSet& out) {
  KxModel* model = Model();
  for (int i = 0; i < OwnerCount(); ++i) {
    KxObject* owner = model != nullptr ? model->GetObject(OwnerId(i)) : nullptr;
    const KxObjectId2dArray* grid = GridOf(owner);
    if (KindOf(owner) == GridKind::Other || grid == nullptr) return Kx::Failure;
    int r = -1;
    int c = -1;
    if (grid->Lookup(ObjectId(), r, c) != Kx::Success) return Kx::Failure;
    if (grid->GetRow(r, out) != Kx::Success) return Kx::Failure;
  }
  return Kx::Success;
}

Kx::Status KxPoint::GetPointColumn(KxObjectIdSet& out) {
  KxModel* model = Model();
  for (int i = 0; i < OwnerCount(); ++i) {
    KxObject* owner = model != nullptr ? model->GetObject(OwnerId(i)) : nullptr;
    const GridKind kind = KindOf(owner);
    const KxObjectId2dArray* grid = GridOf(owner);
    if (kind == GridKind::Other || grid == nullptr) return Kx::Failure;
    if (kind == GridKind::Curve) continue;
    int r = -1;
    int c = -1;
    if (grid->Lookup(ObjectId(), r, c) != Kx::Success) return Kx::Failure;
    if (grid->GetCol(c, out) != Kx::Success) return Kx::Failure;
  }
  return Kx::Success;
}

ReferenceTarget* KxPoint::MakeNonDependent(int t) {
  if (IsAboutToBeDeleted()) return nullptr;
  KxModel* model = Model();
  if (model == nullptr) return nullptr;
  Interval valid = InfiniteTimeInterval;
  TqGePoint3d* p = GetPoint(t, valid);
  // A point that cannot be built at t is kept rather than lost; it answers null until its parents
  // let it build again.
  if (p == nullptr) return nullptr;
  const TqGePoint3d position = *p;
  SetAboutToBeDeleted(t, 1);
  auto* free = new KxNonDependentPoint(model, position);
  if (free == nullptr) {
    SetAboutToBeDeleted(t, 0);
    return nullptr;
  }
  free->SetName(Name());
  free->SetAutoCreated(AutoCreated());
  ReferenceTarget* freeId = free->ObjectId();
  if (model->ReplaceObject(t, this, free) != Kx::Success) {
    SetAboutToBeDeleted(t, 0);
    model->DeleteObject(t, freeId, nullptr, 1);
    return nullptr;
  }
  return freeId;
}

bool KxPoint::QueueAfterLoad(ILoad* iload) {
  if (m_postLoad != nullptr) return true;
  auto* callback = new (std::nothrow) PostLoad(this);
  if (callback == nullptr) return false;
  m_postLoad = callback;
  iload->QueuePostLoadCallback(callback);
  return true;
}

void KxPoint::AfterLoad() {
  if (!m_olderLayout) return;
  m_olderLayout = false;
  // Owners that did not come back left null ids.
  while (IsOwnedBy(nullptr)) KxNamedObject::RemoveOwner(nullptr);
  HoldForUndo(0, 0);
  BitFlags().SetBit(KxBitFlags::kFused, IsShared() != 0);
  InvalidateForEdit(Kx::EditGeometry);
}

bool KxPoint::WouldMakeCycle(ReferenceTarget* input) {
  if (input == nullptr) return false;
  if (input == ObjectId()) return true;
  auto* referenceable = dynamic_cast<KxReferenceable*>(input);
  return referenceable != nullptr && referenceable->RefersTo(ObjectId()) != 0;
}

KxReal* KxPoint::NewParameter(int stringId, const wchar_t* fallback, double value, int worldUnits) {
  const wchar_t* text = GetString(stringId);
  return new KxReal(Model(), text != nullptr ? text : fallback, value, worldUnits);
}

// --- KxObject protocol -------------------------------------------------------------------------------

BOOL KxPoint::ShowInAnimGraph() { return AutoCreated() == 0 ? TRUE : FALSE; }

void KxPoint::DependentBeingDeleted(int t, ReferenceTarget*) {
  if (IsAboutToBeDeleted()) return;
  MakeNonDependent(t);
}

void KxPoint::RemoveOwner(ReferenceTarget* owner) {
  HoldForUndo(0, 0);
  KxNamedObject::RemoveOwner(owner);
  BitFlags().SetBit(KxBitFlags::kFused, IsShared() != 0);
  InvalidateForEdit(Kx::EditGeometry);
}

void KxPoint::UpdateGeometryCache(int t) {
  Interval valid = InfiniteTimeInterval;
  GetPoint(t, valid);
}

int KxPoint::IsTopLevel() { return OwnerCount() < 1 ? 1 : 0; }

uint32_t KxPoint::SuperClassID() { return kKxSuperClassId; }

// --- Persistence -------------------------------------------------------------------------------------

IOResult KxPoint::Save(ISave* isave) {
  const IOResult r = KxNamedObject::Save(isave);
  if (r != IOResultOk) return r;
  return KxWriteInt32Chunk(isave, kKxPointFusedChunk, IsFused());
}

IOResult KxPoint::Load(ILoad* iload) {
  ClearCaches();
  IOResult r = KxNamedObject::Load(iload);
  if (r != IOResultOk) return r;
  const unsigned short id = iload->UpcomingChunkId();
  if (id != kKxPointFusedChunk && id != kKxPointOlderChunk) return IOResultOk;
  r = iload->EnterChunk();
  if (r != IOResultOk) return r;
  IOResult read = IOResultOk;
  if (id == kKxPointFusedChunk) {
    int32_t fused = 0;
    read = KxReadInt32(iload, fused);
    if (read == IOResultOk) BitFlags().SetBit(KxBitFlags::kFused, fused != 0);
  }
  const IOResult left = iload->LeaveChunk();
  if (read != IOResultOk) return read;
  if (left != IOResultOk) return left;
  if (id != kKxPointOlderChunk) return IOResultOk;
  m_olderLayout = true;
  return QueueAfterLoad(iload) ? IOResultOk : IOResultError;
}

IOResult KxPoint::SaveState(ISave* isave, BOOL callBase) {
  if (callBase) {
    const IOResult r = KxNamedObject::SaveState(isave, callBase);
    if (r != IOResultOk) return r;
  }
  return KxWriteInt32(isave, IsFused());
}

IOResult KxPoint::LoadState(ILoad* iload, BOOL callBase) {
  if (callBase) {
    const IOResult r = KxNamedObject::LoadState(iload, callBase);
    if (r != IOResultOk) return r;
  }
  int32_t fused = 0;
  const IOResult read = KxReadInt32(iload, fused);
  if (read == IOResultOk) BitFlags().SetBit(KxBitFlags::kFused, fused != 0);
  return read;
}
