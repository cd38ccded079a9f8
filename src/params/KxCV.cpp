// KxCV: the cached vertex, the fused flag, the derived name, grid queries, owner invalidation, the
// controller protocol shared by the free and light kinds, base chunks and the post-load conversion.
#include "params/KxCV.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxMasterControl.h"
#include "core/KxModel.h"
#include "core/KxModelTeardown.h"
#include "core/KxObjectId2dArray.h"
#include "core/KxObjectIdSet.h"
#include "core/KxSlabCallback.h"
#include "core/KxValueIo.h"
#include "core/KxValueLimits.h"
#include "host/AnimateMode.h"
#include "host/CachedCast.h"
#include "host/Control.h"
#include "host/Hold.h"
#include "host/Point3.h"
#include "host/Streams.h"
#include "params/KxNonDependentCVLite.h"

namespace {

// Carries what the kinds of control vertex share: the evaluated position they hand out, their
// place in the owners' grids, owner notification, controllers and persistence. A read goes through
// GetCV to the kind's own EvaluateCV. A change travels the other way, from Invalidate to the
// owners, which are listed by id and looked up again on each call. Vertex grids are reached
// through KxCVGridOwner, whose default answers refuse to drop a vertex. Loading queues a PostLoad
// callback, which prunes the owner list once the file's objects exist.
constexpr int kPointString = 19;
constexpr int kWeightString = 20;
constexpr wchar_t kUnownedName[] = L"Unowned CV";

WStr StringOr(int id, const wchar_t* fallback) {
  const wchar_t* text = GetString(id);
  return WStr(text != nullptr ? text : fallback);
}

// Decides how a grid position is read: a curve has one index, a surface a row and a column. A
// surface-space curve serves CVName only; GetPosition, GetCVRow and GetCVColumn refuse it.
enum class OwnerKind { Other, Curve, Surface, SurfaceCurve };

// A null owner counts as Other, so callers can pass the result of OwnerObject unchecked.
OwnerKind KindOf(KxObject* owner) {
  if (owner == nullptr) return OwnerKind::Other;
  if (owner->IsKindOf(Kx::KxCVCurveType)) return OwnerKind::Curve;
  if (owner->IsKindOf(Kx::KxCVSurfaceType)) return OwnerKind::Surface;
  if (owner->IsKindOf(Kx::Kx2dSurfaceCurveType)) return OwnerKind::SurfaceCurve;
  return OwnerKind::Other;
}

// Null for a missing owner or one without a vertex grid. The grid stays the owner's.
const KxObjectId2dArray* GridOf(KxObject* owner) {
  auto* grid = dynamic_cast<KxCVGridOwner*>(owner);
  return grid != nullptr ? &grid->GetCVArray() : nullptr;
}

// A null name becomes an empty string, since a std::wstring must not be built from a null pointer.
std::wstring OwnerName(KxObject* owner) {
  const wchar_t* name = owner->Name();
  return name != nullptr ? std::wstring(name) : std::wstring();
}

}  // namespace

// The conversion run once the file's objects exist and their pointers are fixed. The vertex and the
// callback know each other, so whichever goes first tells the other. A load makes one a vertex, so
// it is carved from slabs.
class KxCV::PostLoad : public KxSlabCallback {
 public:
  // lite: cv is exactly a light vertex, asked without its virtual table (cold by the time this runs).
  PostLoad(KxCV* cv, unsigned short version, bool lite) : m_cv(cv), m_version(version), m_lite(lite) {
    static_assert(sizeof(PostLoad) <= kLargest, "a slab carves it");
  }
  // Clears the vertex's pointer back to this callback, or the vertex's destructor would call
  // Forget on freed memory.
  ~PostLoad() override {
    if (m_cv != nullptr) m_cv->m_postLoad = nullptr;
  }
  // m_cv is null if the vertex died first. Should Run destroy the vertex, its destructor calls
  // Forget, so the destructor run by delete this finds m_cv null and leaves the dead vertex alone.
  void RunAfterLoad(ILoad*) override {
    if (m_cv != nullptr) Run(m_cv);
    delete this;
  }
  void Forget() { m_cv = nullptr; }

 private:
  void Run(KxCV* cv) {
    // Only the owners that did not come back go; a vertex is deleted only when none came back, so a
    // surviving owner never keeps the id of a killed vertex.
    auto* lite = m_lite ? static_cast<KxNonDependentCVLite*>(cv) : nullptr;
    // The qualified calls on lite bypass virtual dispatch, which is valid only because m_lite
    // promises the exact class.
    const int saved =
        lite != nullptr ? lite->KxNonDependentCVLite::DropMissingOwners() : cv->DropMissingOwners();
    // The older chunk brings no flag to read, so it is worked out from sharing. This has to follow
    // the pruning: a vertex listing two owners, one of them missing, would otherwise count as
    // shared through its owner count alone.
    if (m_version == kKxCVOlderChunk) cv->BitFlags().SetBit(KxBitFlags::kFused, cv->IsShared() != 0);
    // The model is read only for a vertex that lost its owners: a large load's vertices are cold here.
    if (saved == 0) return;
    if ((lite != nullptr ? lite->KxNonDependentCVLite::OwnerCount() : cv->OwnerCount()) != 0) return;
    if (KxModel* model = cv->Model()) model->DeleteObject(0, cv, nullptr, 1);
  }

  KxCV* m_cv;
  unsigned short m_version;
  bool m_lite;
};

KxCV::KxCV() = default;

KxCV::KxCV(KxModel* model, Kx::Types type) : KxNonReferencedObject(model, type) {}

// The evaluated position, the name buffer and any pending load callback are not taken from other;
// they belong to one vertex.
KxCV::KxCV(const KxCV& other) : KxNonReferencedObject(other) {
  BitFlags().SetBit(KxBitFlags::kFused, other.IsFused());
}

KxCV::~KxCV() { DetachPostLoad(); }

// Cuts the link from both ends. The callback itself is not freed here: it deletes itself when it
// runs.
void KxCV::DetachPostLoad() {
  if (m_postLoad != nullptr) m_postLoad->Forget();
  m_postLoad = nullptr;
}

int KxCV::Dimension() { return 3; }

Kx::Status KxCV::CreateControllers() { return Kx::Success; }

// Evaluates afresh on each call; the member only owns the result. The pointer therefore lasts
// until the next GetCV, Invalidate, PrepareForDelete or LoadState, and is null when the kind
// cannot evaluate at t.
ZqControlVertex* KxCV::GetCV(int t, Interval& valid) {
  m_cachedCV.reset(EvaluateCV(t, valid));
  return m_cachedCV.get();
}

void KxCV::SetFused(int fused) {
  // Held before the bit changes, because the snapshot from SaveState includes the flag.
  HoldForUndo(0, 0);
  BitFlags().SetBit(KxBitFlags::kFused, fused != 0);
  InvalidateForEdit(Kx::EditDisplay);
}

// Without a model the id itself is cast to the object, so owners can still be reached.
KxObject* KxCV::OwnerObject(ReferenceTarget* id) {
  if (id == nullptr) return nullptr;
  return Model() != nullptr ? Model()->GetObject(id) : dynamic_cast<KxObject*>(id);
}

// Names the vertex after its first owner and its place there, counted from 1: index 0 of a curve
// called Arc reads as Arc(1). Other owners are ignored, even when the first has no usable grid.
WStr KxCV::CVName() {
  KxObject* owner = OwnerObject(OwnerId(0));
  const OwnerKind kind = KindOf(owner);
  const KxObjectId2dArray* grid = GridOf(owner);
  if (kind == OwnerKind::Other || grid == nullptr) return WStr(kUnownedName);
  long size1 = 0;
  long size2 = 0;
  grid->GetSize(size1, size2);
  ReferenceTarget* self = ObjectId();
  if (kind == OwnerKind::Surface) {
    // Rows outer, columns inner: the first column of a row counts, a later row wins.
    long foundI = -1;
    long foundJ = -1;
    for (long i = 0; i < size1; ++i) {
      for (long j = 0; j < size2; ++j) {
        ReferenceTarget* id = nullptr;
        if (grid->Get(static_cast<int>(i), static_cast<int>(j), id) == Kx::Success && id == self) {
          foundI = i;
          foundJ = j;
          // Leaves only the inner loop, so later rows are still searched. A vertex at (0, 2) and
          // (1, 1) ends with foundI = 1 and foundJ = 1, shown as (2, 2).
          break;
        }
      }
    }
    if (foundI < 0) return WStr(kUnownedName);
    return WStr(OwnerName(owner) + L"(" + std::to_wstring(foundI + 1) + L", " + std::to_wstring(foundJ + 1) +
                L")");
  }
  const Tab<ReferenceTarget*>& ids = grid->Ids();
  for (int k = 0; k < ids.Count(); ++k) {
    if (ids[k] == self) return WStr(OwnerName(owner) + L"(" + std::to_wstring(k + 1) + L")");
  }
  return WStr(kUnownedName);
}

// The text lives in a buffer the vertex owns and is rebuilt on each call, so a caller that needs
// it beyond the next call has to copy it.
const wchar_t* KxCV::Name() {
  if (m_nameBuffer == nullptr) m_nameBuffer = std::make_unique<WStr>();
  *m_nameBuffer = CVName();
  return m_nameBuffer->data();
}

// Finds the vertex in the grid of its owner number i, counting from 0. For a curve u is the index
// and v stays -1; for a surface they are row and column.
Kx::Status KxCV::GetPosition(int i, int& u, int& v) {
  u = -1;
  v = -1;
  KxObject* owner = OwnerObject(OwnerId(i));
  const OwnerKind kind = KindOf(owner);
  const KxObjectId2dArray* grid = GridOf(owner);
  if ((kind != OwnerKind::Curve && kind != OwnerKind::Surface) || grid == nullptr) return Kx::Failure;
  // Absent from the grid: success with (-1, -1), which tells it apart from an owner of another kind.
  int gu = -1;
  int gv = -1;
  if (grid->Lookup(ObjectId(), gu, gv) != Kx::Success) return Kx::Success;
  u = gu;
  v = kind == OwnerKind::Surface ? gv : -1;
  return Kx::Success;
}

// Asks each owner's grid for the row holding the vertex. One unsuitable owner fails the whole
// call, and what earlier owners did to out is not undone. A vertex without owners succeeds and
// leaves out alone.
Kx::Status KxCV::GetCVRow(KxObjectIdSet& out) {
  for (int i = 0; i < OwnerCount(); ++i) {
    KxObject* owner = OwnerObject(OwnerId(i));
    const OwnerKind kind = KindOf(owner);
    const KxObjectId2dArray* grid = GridOf(owner);
    if ((kind != OwnerKind::Curve && kind != OwnerKind::Surface) || grid == nullptr) return Kx::Failure;
    int u = -1;
    int v = -1;
    if (grid->Lookup(ObjectId(), u, v) != Kx::Success) return Kx::Failure;
    if (grid->GetRow(u, out) != Kx::Success) return Kx::Failure;
  }
  return Kx::Success;
}

Kx::Status KxCV::GetCVColumn(KxObjectIdSet& out) {
  for (int i = 0; i < OwnerCount(); ++i) {
    KxObject* owner = OwnerObject(OwnerId(i));
    const OwnerKind kind = KindOf(owner);
    const KxObjectId2dArray* grid = GridOf(owner);
    if ((kind != OwnerKind::Curve && kind != OwnerKind::Surface) || grid == nullptr) return Kx::Failure;
    // A curve has no columns to offer, so it is passed over rather than treated as a failure.
    if (kind == OwnerKind::Curve) continue;
    int u = -1;
    int v = -1;
    if (grid->Lookup(ObjectId(), u, v) != Kx::Success) return Kx::Failure;
    if (grid->GetCol(v, out) != Kx::Success) return Kx::Failure;
  }
  return Kx::Success;
}

// Tests the exact type code, so a kind derived from the free vertex but carrying another code gets
// 0 even if it has a weight controller.
int KxCV::IsWeightKeyAtTime(int t) {
  const Kx::Types type = Type();
  if (type != Kx::KxNonDependentCVType && type != Kx::KxNonDependentCVLiteType) return 0;
  Control* weight = WeightController();
  return weight != nullptr && weight->IsKeyAtTime(t, 0) ? 1 : 0;
}

bool KxCV::IsStorableValue(const LocalValue& value) {
  return KxUsableAnimatablePoint(TqGePoint3d(value.x, value.y, value.z)) && std::isfinite(value.weight) &&
         KxUsableWeight(value.weight);
}

// The model answers 1 for two or more owners, or for a single owner whose grid holds the vertex at
// least twice. Without a model the answer is 0.
int KxCV::IsShared() {
  KxModel* model = Model();
  return model != nullptr ? model->IsUnFusableCV(ObjectId(), 0) : 0;
}

void KxCV::Invalidate(int) {
  // Dropped before the teardown test, so the old position goes even when the owners are not told.
  m_cachedCV.reset();
  // A vertex whose surface goes while the model dies may list an owner killed before it.
  if (KxModelTeardown::IsRunning(Model())) return;
  for (int i = 0; i < OwnerCount(); ++i) {
    KxObject* owner = OwnerObject(OwnerId(i));
    if (owner == nullptr) continue;
    // The owner learns which vertex changed before its own Invalidate, which carries no such
    // detail.
    if (auto* grid = CachedCast<KxCVGridOwner>(owner)) grid->NoteVertexChanged(this);
    owner->Invalidate(1);
  }
}

// Default answers for owners that cannot give up a vertex: CanLeaveOwners then returns false, and
// PrepareForDelete invalidates the owner instead of unlinking it.
int KxCVGridOwner::CanDropCV(ReferenceTarget*) { return 0; }

Kx::Status KxCVGridOwner::DropCV(ReferenceTarget*) { return Kx::Failure; }

void KxCVGridOwner::NoteVertexChanged(KxCV*) {}

bool KxCV::CanLeaveOwners() {
  for (int i = 0; i < OwnerCount(); ++i) {
    KxObject* owner = OwnerObject(OwnerId(i));
    auto* grid = dynamic_cast<KxCVGridOwner*>(owner);
    // Owners without a vertex grid and owners being deleted themselves have no say. With no owners
    // left to ask, the result is true.
    if (grid == nullptr || owner->IsAboutToBeDeleted()) continue;
    if (grid->CanDropCV(ObjectId()) == 0) return false;
  }
  return true;
}

void KxCV::PrepareForDelete(int) {
  // Undo and redo replay the snapshot and invalidate the vertex, which reaches the owners again.
  HoldForUndo(0, 0);
  m_cachedCV.reset();
  // A copy of the ids, because RemoveOwner changes the list that OwnerId reads while the loop
  // runs.
  std::vector<ReferenceTarget*> owners;
  for (int i = 0; i < OwnerCount(); ++i) owners.push_back(OwnerId(i));
  for (ReferenceTarget* id : owners) {
    KxObject* owner = OwnerObject(id);
    if (owner == nullptr) continue;
    auto* grid = dynamic_cast<KxCVGridOwner*>(owner);
    // The link is removed only after the owner has really dropped the vertex. An owner that
    // refuses or is being deleted keeps its link and is only invalidated.
    if (grid != nullptr && !owner->IsAboutToBeDeleted() && grid->DropCV(ObjectId()) == Kx::Success) {
      RemoveOwner(id);
    } else {
      owner->Invalidate(1);
    }
  }
}

// The vertex appears in the animation views only while at least one controller slot is filled.
BOOL KxCV::ShowAsSubAnim() {
  for (int i = 0; i < ReferenceSlotCount(); ++i) {
    if (IsControllerRef(i) && ReferenceSlotTarget(i) != nullptr) return TRUE;
  }
  return FALSE;
}

// The indices match the reference slots: 0 holds the point controller and 1 the weight controller.
WStr KxCV::ControllerSubAnimName(int i) {
  if (i == 0) return StringOr(kPointString, L"Point");
  if (i == 1) return StringOr(kWeightString, L"Weight");
  return WStr(L" ");
}

uint32_t KxCV::SuperClassID() { return kKxSuperClassId; }

// --- Controllers shared by the free and light kinds --------------------------------------------------

KxMasterControl* KxCV::MasterControl() const {
  return Model() != nullptr ? Model()->MasterControl() : nullptr;
}

// Creates both controllers holding old's values at time 0, then links them. It is all or nothing:
// if either cannot be made, false is returned with no reference changed.
bool KxCV::MakeSeededControllers(const LocalValue& old, bool suspend) {
  // Keeps the seeding writes out of set-key mode and the undo record; the linking further down
  // happens after both have resumed.
  if (suspend) {
    SuspendSetKeyMode();
    theHold.Suspend();
  }
  Control* point = NewDefaultPoint3Controller();
  Control* weight = point != nullptr ? NewDefaultFloatController() : nullptr;
  if (point != nullptr && weight != nullptr) {
    Point3 p(old.x, old.y, old.z);
    point->StoreValue(0, &p, 1, ValueMethodAbsolute);
    float w = static_cast<float>(old.weight);
    weight->StoreValue(0, &w, 1, ValueMethodAbsolute);
  }
  // Resumed ahead of the failure check, so the early return leaves both suspensions balanced too.
  if (suspend) {
    ResumeSetKeyMode();
    theHold.Resume();
  }
  if (point == nullptr || weight == nullptr) {
    // Never linked, so nothing else frees them.
    delete point;
    return false;
  }
  // Recorded: undo takes the controllers away again and the restored values are what reads.
  ReplaceReferenceAndNotify(0, point);
  // Comes after the link, so the vertex already refers to point when the master control is told.
  if (KxMasterControl* master = MasterControl()) master->UpdateCVController(this, point);
  ReplaceReferenceAndNotify(1, weight);
  return true;
}

void KxCV::StoreValue(int t, LocalValue& stored, const LocalValue& given) {
  // The plain value is kept even when controllers exist, and is all there is without a point
  // controller.
  stored = given;
  Control* point = PointController();
  if (point == nullptr) return;
  Point3 p(given.x, given.y, given.z);
  point->StoreValue(t, &p, 1, ValueMethodAbsolute);
  Control* weight = WeightController();
  if (weight == nullptr) return;
  // The weight is written only if it differs from what the controller gives at t, so moving a
  // vertex does not key an unchanged weight. Both sides are floats: 0.1 held as a float would
  // differ from the double 0.1 and cause a needless write.
  float present = static_cast<float>(given.weight);
  Interval ignored = InfiniteTimeInterval;
  weight->EvalValue(t, &present, ignored, ValueMethodAbsolute);
  float w = static_cast<float>(given.weight);
  if (present != w) weight->StoreValue(t, &w, 1, ValueMethodAbsolute);
}

// Overwrites value with what the controllers give at t and narrows valid to match. Without a point
// controller both stay untouched, and the weight controller is not consulted either.
void KxCV::ReadControllers(int t, LocalValue& value, Interval& valid, bool clamp) {
  Control* point = PointController();
  if (point == nullptr) return;
  if (Control* weight = WeightController()) {
    float w = static_cast<float>(value.weight);
    weight->EvalValue(t, &w, valid, ValueMethodAbsolute);
    // With clamp set, a weight at or below kKxMinCVWeight reads as that minimum; otherwise the raw
    // weight is returned.
    value.weight = clamp && w <= kKxMinCVWeight ? kKxMinCVWeight : w;
  }
  Point3 p(value.x, value.y, value.z);
  point->EvalValue(t, &p, valid, ValueMethodAbsolute);
  value.x = p.x;
  value.y = p.y;
  value.z = p.z;
}

Interval KxCV::ControllerValidity(int t, const LocalValue& value) {
  Interval valid = InfiniteTimeInterval;
  // Evaluated into a copy, since only the interval is wanted. Without controllers it stays
  // infinite.
  LocalValue scratch = value;
  ReadControllers(t, scratch, valid, false);
  return valid;
}

// Scales the stored position and the point controller alike so that they agree; the weight is no
// length and is left alone. With f = 2, (1, 2, 3) becomes (2, 4, 6).
void KxCV::RescaleLocalValue(float f, LocalValue& value) {
  value.x *= f;
  value.y *= f;
  value.z *= f;
  Invalidate(1);
  if (Control* point = PointController()) point->RescaleWorldUnits(f);
}

Kx::Status KxCV::DropControllers(int t, LocalValue& value) {
  if (PointController() == nullptr) return Kx::Success;
  HoldForUndo(0, 0);
  Interval ignored = InfiniteTimeInterval;
  // Read while the controllers still exist: value then holds the position and unclamped weight of
  // time t, which the vertex keeps once they are gone.
  ReadControllers(t, value, ignored, false);
  KxMasterControl* master = MasterControl();
  // Taken off the master control before the slots are emptied and added again afterwards, so it is
  // registered anew in its state without controllers.
  if (master != nullptr) master->RemoveControlledCV(this);
  DeleteReferenceAndNotify(0);
  DeleteReferenceAndNotify(1);
  if (master != nullptr) master->AddControlledCV(this);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// --- Persistence -------------------------------------------------------------------------------------

IOResult KxCV::Save(ISave* isave) {
  // The base part comes first and the fused chunk follows, the order Load relies on.
  IOResult r = KxNonReferencedObject::Save(isave);
  if (r != IOResultOk) return r;
  return KxWriteInt32Chunk(isave, kKxCVFusedChunk, IsFused());
}

IOResult KxCV::Load(ILoad* iload) {
  IOResult r = KxNonReferencedObject::Load(iload);
  if (r != IOResultOk) return r;
  // Only the fused chunk (or the older empty one) is this level's; anything else is the kind's own.
  const unsigned short id = iload->UpcomingChunkId();
  if (id != kKxCVFusedChunk && id != kKxCVOlderChunk) return IOResultOk;
  r = iload->EnterChunk();
  if (r != IOResultOk) return r;
  IOResult read = IOResultOk;
  if (id == kKxCVFusedChunk) {
    int32_t fused = 0;
    read = KxReadInt32(iload, fused);
    if (read == IOResultOk) BitFlags().SetBit(KxBitFlags::kFused, fused != 0);
  }
  // The chunk is left even after a failed read, so the stream's nesting stays balanced; the read
  // error is still the one reported first.
  const IOResult left = iload->LeaveChunk();
  if (read != IOResultOk) return read;
  if (left != IOResultOk) return left;
  // One callback per vertex, however often Load runs. The typeid test accepts the light class
  // itself and no class derived from it, as PostLoad's qualified calls require.
  if (m_postLoad == nullptr) {
    auto* callback = new (std::nothrow) PostLoad(this, id, typeid(*this) == typeid(KxNonDependentCVLite));
    if (callback == nullptr) return IOResultError;
    m_postLoad = callback;
    iload->QueuePostLoadCallback(callback);
  }
  return IOResultOk;
}

IOResult KxCV::SaveState(ISave* isave, BOOL callBase) {
  // LoadState makes the same test, so both sides agree on whether anything was written.
  if (!callBase) return IOResultOk;
  const IOResult r = KxNonReferencedObject::SaveState(isave, callBase);
  if (r != IOResultOk) return r;
  return KxWriteInt32(isave, IsFused());
}

IOResult KxCV::LoadState(ILoad* iload, BOOL callBase) {
  if (!callBase) return IOResultOk;
  const IOResult r = KxNonReferencedObject::LoadState(iload, callBase);
  if (r != IOResultOk) return r;
  int32_t fused = 0;
  const IOResult read = KxReadInt32(iload, fused);
  if (read == IOResultOk) BitFlags().SetBit(KxBitFlags::kFused, fused != 0);
  // The restored state may give another position, so the old one is dropped even if the flag could
  // not be read.
  m_cachedCV.reset();
  return read;
}
