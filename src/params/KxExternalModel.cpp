// KxExternalModel: construction with its proxies and transform, the lookups in the other model, the
// compatibility test, the proxy bookkeeping, the placement calls, references, chunks and snapshots,
// and the class registration.
#include "params/KxExternalModel.h"

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxIdToIdMap.h"
#include "core/KxModel.h"
#include "core/KxObject.h"
#include "core/KxValueIo.h"
#include "curves/KxExternalCurve.h"
#include "host/ClassRegistry.h"
#include "host/Matrix3.h"
#include "host/SetXFormPacket.h"
#include "host/Streams.h"
#include "params/KxTransform.h"
#include "params/WnExternalObject.h"
#include "surfaces/KxExternalSurface.h"
#include "ui/KxUIExternalModel.h"

namespace {

// Links a model to a second model held by an external object, and stands in for that model's
// curves and surfaces with proxies in the first. The constructor makes one proxy per source and a
// transform for the placement; the proxies are then tracked by id in m_proxies. The other model is
// asked for anew at each time through OtherModel, while a proxy id is looked up in the link's own
// model before its object is used. RemoveProxy shrinks the set and deletes the link with its last
// proxy, and DeleteAlsoIdSet takes the proxies and the transform along when the link goes.
constexpr int kTransformStringId = 16;
constexpr int kExternalModelStringId = 21;

ReferenceTarget* MakeLoadingExternalModel() { return new KxExternalModel(); }

// Registration happens in the constructor of the global below, during static initialisation. The
// factory makes an empty link that Load and the reference slots then fill.
struct ExternalModelRegistration {
  ExternalModelRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxExternalModelType), kKxSuperClassId, &MakeLoadingExternalModel);
  }
};
const ExternalModelRegistration g_externalModelRegistration;

// Whether object is one of the proxy kinds a link makes.
bool IsProxyKind(const KxObject* object) {
  // Null is accepted, so the result of a lookup can be passed in untested.
  return object != nullptr &&
         (object->IsKindOf(Kx::KxWholeExternalCurveType) || object->IsKindOf(Kx::KxExternalSurfaceType));
}

}  // namespace

KxExternalModel::KxExternalModel() = default;

KxExternalModel::KxExternalModel(KxModel* model, WnExternalObject* external)
    : KxNamedObject(model, Kx::KxExternalModelType) {
  // The external object must be in place before OtherModel is called below, as that reads
  // m_external.
  ReplaceReferenceAndNotify(kExternalSlot, external);
  int curves = 0;
  int surfaces = 0;
  // An external object holding no model makes a link without proxies rather than a crash.
  KxModel* other = OtherModel(0);
  // A model linked to itself gets no proxies: they would be created in the very model whose slots
  // the loop is walking, and that loop reads the slot count again on each pass.
  if (other != nullptr && other != model) {
    for (int i = 0; i < other->ReferenceSlotCount(); ++i) {
      auto* o = dynamic_cast<KxObject*>(other->ReferenceSlotTarget(i));
      if (o == nullptr) continue;
      KxObject* proxy = nullptr;
      // Objects of other kinds get no proxy and are not counted. A model with 3 curves, 1 surface
      // and 2 points gives 4 proxies and the counts 3 and 1.
      if (o->IsKindOf(Kx::KxSurfaceType)) {
        // The proxy receives the source's persistent id, not its address. That is the key
        // GetObjectByPersistentId looks up in whatever model the external object gives at a time.
        proxy = new KxExternalSurface(model, this, o->PersistentId());
        ++surfaces;
      } else if (o->IsKindOf(Kx::KxCurveType)) {
        proxy = new KxWholeExternalCurve(model, this, o->PersistentId());
        ++curves;
      }
      if (proxy == nullptr) continue;
      // Marks the proxy as made by the link and not by the user. DeleteAlsoIdSet reads this mark
      // for the transform, but picks proxies by their kind.
      proxy->SetAutoCreated(1);
      m_proxies.Add(proxy->ObjectId());
    }
  }
  // The transform starts from the placement at time 0, or from identity when there is no external
  // object or it has no matrix.
  const Matrix3* placement = external != nullptr ? external->GetMatrix(0) : nullptr;
  const wchar_t* name = GetString(kTransformStringId);
  auto* transform =
      new KxTransform(model, name != nullptr ? name : L"Transform",
                      MakeAssignPacket(placement != nullptr ? *placement : Matrix3::Identity()));
  ReplaceReferenceAndNotify(kTransformSlot, transform);
  // Without another model both counts are 0, which is a real count that IsModelCompatable
  // compares; -1 is what switches the comparison off.
  m_curveCount = curves;
  m_surfaceCount = surfaces;
}

// The copied set still lists the source's proxies. RemapReferences replaces them with the copies
// made alongside this link.
KxExternalModel::KxExternalModel(const KxExternalModel& other)
    : KxNamedObject(other),
      m_external(other.m_external),
      m_transform(other.m_transform),
      m_proxies(other.m_proxies),
      m_curveCount(other.m_curveCount),
      m_surfaceCount(other.m_surfaceCount) {}

KxExternalModel& KxExternalModel::operator=(const KxExternalModel& other) {
  if (this == &other) return *this;
  AssignFrom(other, TRUE);
  m_external = other.m_external;
  m_transform = other.m_transform;
  m_proxies = other.m_proxies;
  m_curveCount = other.m_curveCount;
  m_surfaceCount = other.m_surfaceCount;
  return *this;
}

KxExternalModel::~KxExternalModel() = default;

// --- Queries. ---

KxModel* KxExternalModel::OtherModel(int t) {
  return m_external != nullptr ? m_external->GetModel(t) : nullptr;
}

ReferenceTarget* KxExternalModel::GetTransformId() const { return m_transform; }

KxObject* KxExternalModel::GetObjectByIndex(int t, int index) {
  KxModel* other = OtherModel(t);
  // The index runs over all slots of the other model, not over its curves or surfaces alone. A
  // slot holding something that is no KxObject gives null, like an index out of range.
  if (other == nullptr || index < 0 || index >= other->ReferenceSlotCount()) return nullptr;
  return dynamic_cast<KxObject*>(other->ReferenceSlotTarget(index));
}

KxObject* KxExternalModel::GetObjectByPersistentId(int t, unsigned long persistentId, Kx::Types kind) {
  KxModel* other = OtherModel(t);
  if (other == nullptr) return nullptr;
  KxObject* o = other->GetObject(persistentId);
  // The id alone is not enough: the model at t may hold an object of another kind under it, and
  // that must not reach a caller expecting kind.
  return o != nullptr && o->IsKindOf(kind) ? o : nullptr;
}

// Tests in two stages: each proxy still in the model must find its source at t, and then the other
// model's totals must equal the stored ones. A proxy that is gone matches neither cast and is
// passed over.
int KxExternalModel::IsModelCompatable(int t) {
  KxModel* model = Model();
  for (int i = 0; i < m_proxies.Count(); ++i) {
    // Looked up, never dereferenced raw: a proxy replaced by another path is no longer listed.
    KxObject* proxy = model != nullptr ? model->FindObject(m_proxies.GetIdByIndex(i)) : nullptr;
    if (auto* curve = KxWholeExternalCurve::Cast(proxy)) {
      if (curve->GetSourceCurve(t) == nullptr) return 0;
    } else if (auto* surface = KxExternalSurface::Cast(proxy)) {
      if (surface->DefiningSurface(t) == nullptr) return 0;
    }
  }
  KxModel* other = OtherModel(t);
  // Needed for a link without proxies, where the loop above has nothing to fail on.
  if (other == nullptr) return 0;
  KxObjectIdSet curves;
  KxObjectIdSet surfaces;
  other->AppendIdSetByKindOf(Kx::KxCurveType, curves);
  other->AppendIdSetByKindOf(Kx::KxSurfaceType, surfaces);
  // The totals catch what the proxies cannot. With 3 curves stored, a model that now has 4 is
  // refused even though all three proxies still find their sources.
  const bool curvesMatch = m_curveCount == -1 || m_curveCount == curves.Count();
  const bool surfacesMatch = m_surfaceCount == -1 || m_surfaceCount == surfaces.Count();
  return curvesMatch && surfacesMatch ? 1 : 0;
}

Kx::Status KxExternalModel::RemoveProxy(ReferenceTarget* proxy) {
  // Comes before the removal because the snapshot holds the proxy set, and undo has to bring the
  // removed id back.
  HoldForUndo(0, 0);
  m_proxies.Remove(proxy);
  InvalidateForEdit(Kx::EditGeometry);
  // Deleting the link is the last step, and no member is read after it. With two proxies left, the
  // first removal keeps the link and the second takes it away.
  if (m_proxies.Count() == 0 && Model() != nullptr) Model()->DeleteObject(ObjectId(), nullptr);
  return Kx::Success;
}

// --- KxObject protocol. ---

KxRuntimeTypeable* KxExternalModel::Copy() const { return new KxExternalModel(*this); }

Kx::Status KxExternalModel::DeleteAlsoIdSet(KxObjectIdSet& alsoDelete, KxObjectIdSet&) {
  // The set is filled from scratch; ids the caller left in it are dropped.
  alsoDelete.Clear();
  KxModel* model = Model();
  for (int i = 0; i < m_proxies.Count(); ++i) {
    KxObject* proxy = model != nullptr ? model->FindObject(m_proxies.GetIdByIndex(i)) : nullptr;
    // Only proxies: a damaged file's set must not make the link take other objects with it.
    if (IsProxyKind(proxy)) alsoDelete.Add(proxy->ObjectId());
  }
  // The transform is the link's own part: left behind it would stay in the model unused.
  if (m_transform != nullptr && m_transform->AutoCreated()) alsoDelete.Add(m_transform->ObjectId());
  return Kx::Success;
}

int KxExternalModel::RemapReferences(KxIdToIdMap& map, BOOL notify) {
  // The old ids are set aside and the set is rebuilt from the map, so sources that were not copied
  // drop out. If A, B and C are listed and only A and C were copied, the new set holds the copies
  // of A and C.
  const KxObjectIdSet kept = m_proxies;
  m_proxies.Clear();
  KxNamedObject::RemapReferences(map, notify);
  for (int i = 0; i < kept.Count(); ++i) {
    ReferenceTarget* copy = nullptr;
    if (map.Map(kept.GetIdByIndex(i), copy) == Kx::Success && copy != nullptr) m_proxies.Add(copy);
  }
  return 1;
}

void KxExternalModel::Invalidate(int) { KxNamedObject::Invalidate(0); }

Interval KxExternalModel::ValidityInterval(int t) {
  if (m_external == nullptr) return InfiniteTimeInterval;
  // Called for its effect, not its result: Validity takes no time argument, so the external object
  // is first brought to t.
  m_external->GetModel(t);
  return m_external->Validity();
}

// Reports the placement alone; changes over time inside the other model show through
// ValidityInterval instead.
BOOL KxExternalModel::IsAnimated() { return m_transform != nullptr ? m_transform->IsAnimated() : FALSE; }

Kx::Status KxExternalModel::SetTransform(int t, const SetXFormPacket& packet) {
  // The hold and the invalidation frame the change, as in RemoveProxy, so undo returns to the
  // placement before it.
  HoldForUndo(0, 0);
  if (m_transform != nullptr) m_transform->SetTransform(t, packet);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

TqGeMatrix3d KxExternalModel::GetTransform(int t, Interval& valid) {
  // Without a transform, valid is left as it came in.
  return m_transform != nullptr ? m_transform->GetTransform(t, valid) : TqGeMatrix3d();
}

void KxExternalModel::RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) {
  if (m_transform != nullptr) m_transform->RebaseParentFrame(oldParent, newParent);
}

KxUIObject* KxExternalModel::UIObject(int) { return CachedUIObject<KxUIExternalModel>(this); }

// --- References. ---

ReferenceTarget* KxExternalModel::ReferenceSlotTarget(int i) {
  if (i == kExternalSlot) return m_external;
  // The proxies have no slots here. That is why copying, deleting and saving each handle m_proxies
  // on their own.
  if (i == kTransformSlot) return m_transform;
  return nullptr;
}

void KxExternalModel::AssignReferenceSlot(int i, ReferenceTarget* target) {
  // Anything but the client's object or a transform in its slot (a damaged file) leaves it empty.
  if (i == kExternalSlot) m_external = dynamic_cast<WnExternalObject*>(target);
  if (i == kTransformSlot) m_transform = dynamic_cast<KxTransform*>(target);
}

WStr KxExternalModel::ControllerSubAnimName(int) {
  const wchar_t* name = GetString(kExternalModelStringId);
  return WStr(name != nullptr ? name : L"External Model");
}

HostClassId KxExternalModel::ClassID() { return KxClassIdOf(Kx::KxExternalModelType); }
uint32_t KxExternalModel::SuperClassID() { return kKxSuperClassId; }
WStr KxExternalModel::ClassName() { return WStr(L"KxExternalModel"); }

// --- Chunks and snapshots. ---

IOResult KxExternalModel::Save(ISave* isave) {
  const IOResult result = KxNamedObject::Save(isave);
  if (result != IOResultOk) return result;
  // Only proxies the model still lists: an id of an object that left by another path would name an
  // object outside the saved graph.
  KxObjectIdSet listed;
  KxModel* model = Model();
  for (int i = 0; i < m_proxies.Count(); ++i) {
    ReferenceTarget* id = m_proxies.GetIdByIndex(i);
    // A link that belongs to no model has nothing to check against, so it writes all its ids.
    if (model == nullptr || model->FindObject(id) != nullptr) listed.Add(id);
  }
  isave->StartChunk(kKxExternalModelChunk);
  IOResult written = listed.Save(isave);
  if (written == IOResultOk) {
    // The counts chunk is nested inside the outer one, after the set. Load relies on that order,
    // reading the set first and then entering the counts.
    isave->StartChunk(kKxExternalModelCountsChunk);
    written = KxWriteInt32(isave, m_curveCount);
    if (written == IOResultOk) written = KxWriteInt32(isave, m_surfaceCount);
    isave->FinishChunk();
  }
  isave->FinishChunk();
  return written;
}

IOResult KxExternalModel::LoadCounts(ILoad* iload) {
  const IOResult entered = iload->EnterChunk();
  if (entered != IOResultOk) return IOResultError;
  int32_t curves = 0;
  int32_t surfaces = 0;
  IOResult result = KxReadInt32(iload, curves);
  if (result == IOResultOk) result = KxReadInt32(iload, surfaces);
  const IOResult left = iload->LeaveChunk();
  // The lowest value accepted is -1, meaning an unknown count. The chunk has been left by now, and
  // the members are set only after all the tests have passed.
  if (result != IOResultOk || curves < -1 || surfaces < -1) return IOResultError;
  if (left != IOResultOk) return left;
  m_curveCount = curves;
  m_surfaceCount = surfaces;
  return IOResultOk;
}

IOResult KxExternalModel::Load(ILoad* iload) {
  IOResult result = KxNamedObject::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  if (result != IOResultOk) return result;
  const unsigned short id = iload->EnteredChunkId();
  if (id == kKxExternalModelOlderChunk) {
    result = m_proxies.Load(iload);
    // The older layout holds the set and no counts, so both become -1 and IsModelCompatable judges
    // such a link by its proxies alone.
    m_curveCount = -1;
    m_surfaceCount = -1;
  } else if (id == kKxExternalModelChunk) {
    result = m_proxies.Load(iload);
    if (result == IOResultOk) result = LoadCounts(iload);
  }
  // Left before the result is judged, so a failed read does not keep the stream inside the chunk.
  const IOResult left = iload->LeaveChunk();
  // The set is not emptied after a failed counts chunk: its entries wait for the stream's fix-ups.
  if (result != IOResultOk) return IOResultError;
  return left;
}

IOResult KxExternalModel::SaveState(ISave* isave, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxNamedObject::SaveState(isave, callBase);
    if (result != IOResultOk) return result;
  }
  // The set is enough for the link's own part of the snapshot: no edit here changes the two
  // counts, and RemoveProxy leaves them as they were.
  return m_proxies.Save(isave);
}

IOResult KxExternalModel::LoadState(ILoad* iload, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxNamedObject::LoadState(iload, callBase);
    if (result != IOResultOk) return result;
  }
  // Reads back in the order SaveState wrote, base first. callBase must match the value used for
  // saving, because nothing in the snapshot marks whether the base part is there.
  return m_proxies.Load(iload);
}
