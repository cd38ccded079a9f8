// KxCVSurface: construction from a kernel surface, the vertex grid and its liveness checks, the build,
// the transform, shared vertices and connected surfaces, the deletion and copy sets, the animation tree
// and the class registration. Edits are in KxCVSurfaceEdits.cpp, chunks and snapshots in
// KxCVSurfaceChunks.cpp.
#include "surfaces/KxCVSurface.h"

#include <new>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxIdToIdMap.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "host/ClassRegistry.h"
#include "host/SetXFormPacket.h"
#include "kernel/ZqCVSurface.h"
#include "kernel/ZqISurfaces.h"
#include "params/KxNonDependentCVLite.h"
#include "params/KxTransform.h"
#include "ui/KxUICVSurface.h"

namespace {

constexpr int kTransformStringId = 16;
constexpr int kUnknownStringId = 38;

ReferenceTarget* MakeLoadingCVSurface() { return new KxCVSurface(); }

struct CVSurfaceRegistration {
  CVSurfaceRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxCVSurfaceType), kKxSuperClassId, &MakeLoadingCVSurface);
  }
};
const CVSurfaceRegistration g_cvSurfaceRegistration;

KxTransform* NewIdentityTransform(KxModel* model) {
  const wchar_t* name = GetString(kTransformStringId);
  return new KxTransform(model, name != nullptr ? name : L"Transform", MakeIdentityPacket());
}

}  // namespace

// --- Construction ------------------------------------------------------------------------------------

KxCVSurface::KxCVSurface() = default;

KxCVSurface::KxCVSurface(KxModel* model, const ZqSurface& surface) : KxSurface(model, Kx::KxCVSurfaceType) {
  ZqCVSurface* converted = nullptr;
  std::unique_ptr<ZqCVSurface> cv;
  if (ZqI::CreateCVSurfaceFromSurface(surface, converted) == ZqI::eOk) cv.reset(converted);
  if (KxTransform* transform = NewIdentityTransform(model))
    ReplaceReferenceAndNotify(KxSurface::ReferenceSlotCount(), transform);
  if (cv != nullptr && cv->IsValid()) {
    RebuildFromKernelSurface(*cv);
  } else {
    m_record = std::make_unique<NurbsSurfaceData>();
    ResizeGrid(0, 0);
  }
}

KxCVSurface::KxCVSurface(const KxCVSurface& other) : KxSurface(other) { AssignFrom(other, 0); }

KxCVSurface& KxCVSurface::operator=(const KxCVSurface& other) {
  if (this != &other) AssignFrom(other, 1);
  return *this;
}

void KxCVSurface::AssignFrom(const KxCVSurface& source, int deep) {
  if (deep != 0) KxSurface::AssignFrom(source, 1);
  m_autoReParam = source.m_autoReParam;
  m_transform = source.m_transform;
  m_record = source.m_record != nullptr ? std::make_unique<NurbsSurfaceData>(*source.m_record) : nullptr;
  m_cvs = source.m_cvs;
  m_links = source.m_links;
  m_template.reset();
  m_written.clear();
  ForgetNotices();
}

KxRuntimeTypeable* KxCVSurface::Copy() const { return new KxCVSurface(*this); }

// --- The vertex grid ---------------------------------------------------------------------------------

ReferenceTarget* KxCVSurface::IdAt(int k) const { return KxCVGridId(m_cvs, k); }

KxCVSurface::Entry KxCVSurface::EntryAt(int k) const { return KxCVGridEntry(m_cvs, m_links, k); }

KxCV* KxCVSurface::Resolve(ReferenceTarget* id, Link& link) const { return KxResolveCV(Model(), id, link); }

KxCV* KxCVSurface::LiveCV(int k) const { return KxLiveGridCV(Model(), m_cvs, m_links, k); }

void KxCVSurface::SetEntry(int k, const Entry& entry) {
  ForgetNotices();
  KxSetGridEntry(m_cvs, m_links, k, entry);
}

void KxCVSurface::SetCVId(int k, ReferenceTarget* id) { SetEntry(k, KxCVEntryOf(id)); }

void KxCVSurface::ResizeGrid(int nU, int nV) {
  ForgetNotices();
  m_cvs.SetSize(nU, nV);
  m_cvs.Clear();
  m_links.assign(static_cast<size_t>(nU) * static_cast<size_t>(nV), Link());
}

void KxCVSurface::NotePersistentIds() { KxNoteGridPersistentIds(m_cvs, m_links); }

KxCVSurface::Entry KxCVSurface::NewVertex(const ZqControlVertex& value) {
  Entry entry;
  KxModel* model = Model();
  auto* cv = new KxNonDependentCVLite(model, this, value);
  entry.id = cv->ObjectId();
  entry.link.persistentId = static_cast<uint32_t>(cv->PersistentId());
  entry.link.cv = cv;
  // Registration puts a new object last in the model's list.
  const int last = model != nullptr ? model->ObjectListCount() - 1 : -1;
  if (last >= 0 && model->ObjectListEntry(last) == entry.id) entry.link.slot = last;
  return entry;
}

void KxCVSurface::RebuildFromKernelSurface(const ZqCVSurface& s) {
  ReleaseAll();
  m_record = std::make_unique<NurbsSurfaceData>(s, 0);
  const int nU = m_record->NumU(), nV = m_record->NumV();
  ResizeGrid(nU, nV);
  for (int i = 0; i < nU; ++i) {
    for (int j = 0; j < nV; ++j) SetEntry(i + j * nU, NewVertex(s.ControlVertex(i, j)));
  }
}

Kx::Status KxCVSurface::GetCVArray(KxObjectId2dArray& out) const {
  out = m_cvs;
  return Kx::Success;
}

ReferenceTarget* KxCVSurface::GetTransformId() const {
  return m_transform != nullptr ? m_transform->ObjectId() : nullptr;
}

int KxCVSurface::EditableCVCount() const { return NumU() * NumV(); }

ReferenceTarget* KxCVSurface::CVIdAt(int i, int j) const {
  const int nU = NumU(), nV = NumV();
  if (i < 0 || i >= nU || j < 0 || j >= nV) return nullptr;
  return IdAt(i + j * nU);
}

ReferenceTarget* KxCVSurface::EditableCVId(int k) const {
  const int nV = NumV();
  if (k < 0 || k >= EditableCVCount()) return nullptr;
  return CVIdAt(k / nV, k % nV);
}

TqGePoint3d KxCVSurface::EditableCVPoint(int t, int k) {
  if (k < 0 || k >= EditableCVCount()) return TqGePoint3d();
  const int nV = NumV();
  KxCV* cv = LiveCV(k / nV + (k % nV) * NumU());
  Interval valid = InfiniteTimeInterval;
  ZqControlVertex* v = cv != nullptr ? cv->GetCV(t, valid) : nullptr;
  return v != nullptr ? v->Point() : TqGePoint3d();
}

int KxCVSurface::CVUseCount(ReferenceTarget* cv) const {
  if (cv == nullptr) return 0;
  int count = 0;
  for (int k = 0; k < Count(); ++k) count += IdAt(k) == cv ? 1 : 0;
  return count;
}

int KxCVSurface::CVsOverUMinimum() const {
  long nU = 0, nV = 0;
  m_cvs.GetSize(nU, nV);
  const int order = m_record != nullptr ? m_record->OrderU() : 0;
  return nU > order ? static_cast<int>(nU) - order : 0;
}

int KxCVSurface::CVsOverVMinimum() const {
  long nU = 0, nV = 0;
  m_cvs.GetSize(nU, nV);
  const int order = m_record != nullptr ? m_record->OrderV() : 0;
  return nV > order ? static_cast<int>(nV) - order : 0;
}

// --- The build ---------------------------------------------------------------------------------------

bool KxCVSurface::VertexAt(int k, int t, Interval& valid, Frame& frame, ZqControlVertex& value) {
  return KxOwnedVertexAt(*this, LiveCV(k), t, valid, frame, value);
}

ZqSurface* KxCVSurface::ComputeSurface(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  const int nU = NumU(), nV = NumV();
  if (m_record == nullptr || nU <= 0 || nV <= 0 || Count() != nU * nV) return nullptr;
  TakeBackTemplate();
  int written = WriteMovedVertices(t, own);
  if (written == 0) written = BuildTemplate(t, own);
  if (written < 0) {
    // Asked again at every request: the vertex coming back (undo) invalidates this surface.
    valid &= EmptyTimeInterval;
    return nullptr;
  }
  if (written == 0) return nullptr;
  // The template itself is the result: the cache holds it until it is out of date and hands it back
  // to the next build, which writes the moved vertices into it in place.
  std::unique_ptr<ZqCVSurface> built(std::move(m_template));
  if (m_autoReParam != Kx::AutoReParamOff && SpaceKnotsByMode(*built, m_autoReParam))
    m_record = std::make_unique<NurbsSurfaceData>(*built, 0);
  m_templateRevision = built->GeometryRevision();
  valid &= own;
  return built.release();
}

void KxCVSurface::TakeBackTemplate() {
  std::unique_ptr<ZqSurface> last = TakeLastSurface();
  // The surface given out last time, unless someone changed its shape since (a caller editing the
  // cache in place): its vertices are then no longer those written.
  if (m_template != nullptr || ZqCVSurface::Cast(last.get()) == nullptr ||
      last->GeometryRevision() != m_templateRevision)
    return;
  m_template.reset(static_cast<ZqCVSurface*>(last.release()));
  // A new build starts from the display properties of a surface just made.
  m_template->ClearDisplayProperties();
}

int KxCVSurface::WriteMovedVertices(int t, Interval& valid) {
  const int nU = m_record->NumU(), nV = m_record->NumV();
  if (m_template == nullptr || m_written.size() != static_cast<size_t>(nU) * static_cast<size_t>(nV) ||
      !m_templateRecord.SameDefinition(*m_record)) {
    ForgetNotices();
    return 0;
  }
  if (m_notices.Complete()) {
    const int noticed = WriteNoticedVertices(t, valid);
    if (noticed != 0) return noticed;
  }
  Frame frame;
  int code = 1;
  m_template->BeginCVMods();
  for (int k = 0; k < nU * nV && code == 1; ++k) code = WriteVertex(k, t, valid, frame);
  // The kernel applies all of the recorded vertices or none: the values held are then unknown.
  if (m_template->EndCVMods() != ZqI::eOk || code != 1) {
    m_written.clear();
    code = code == 1 ? 0 : code;
  }
  m_indexOf.clear();
  m_notices.Hold(code == 1 && frame.allStored && valid == InfiniteTimeInterval);
  return code;
}

int KxCVSurface::WriteNoticedVertices(int t, Interval& valid) {
  const int n = Count();
  if (m_indexOf.empty()) {
    m_indexOf.reserve(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      // A vertex at two places (fused with itself) is found by the full walk.
      if (!m_indexOf.emplace(LiveCV(k), k).second) {
        m_indexOf.clear();
        return 0;
      }
    }
  }
  m_places.clear();
  for (const KxCV* cv : m_notices.Noticed()) {
    const auto it = m_indexOf.find(cv);
    if (it == m_indexOf.end()) return 0;
    m_places.push_back(it->second);
  }
  // Few vertices: each goes into the template at once (no bulk edit to record them), and the values
  // held follow every vertex written, so a refusal half-way leaves them true.
  Frame frame;
  int code = 1;
  for (size_t p = 0; p < m_places.size() && code == 1; ++p) code = WriteVertex(m_places[p], t, valid, frame);
  if (code != 1) {
    ForgetNotices();
    return code;
  }
  m_notices.ClearNoticed();
  // A vertex that is no longer a still light one (keyed since) is read at every build from now on.
  if (!frame.allStored || valid != InfiniteTimeInterval) ForgetNotices();
  return 1;
}

int KxCVSurface::WriteVertex(int k, int t, Interval& valid, Frame& frame) {
  const int nU = m_record->NumU(), nV = m_record->NumV();
  ZqControlVertex value;
  if (!VertexAt(k, t, valid, frame, value)) return -1;
  const int i = k % nU, j = k / nU;
  ZqControlVertex& held = m_written[static_cast<size_t>(i) * nV + j];
  if (value == held) return 1;
  if (m_template->SetControlVertexInner(i, j, &value) != ZqI::eOk) return 0;
  held = value;
  return 1;
}

void KxCVSurface::ForgetNotices() {
  m_notices.Forget();
  m_indexOf.clear();
}

void KxCVSurface::NoteVertexChanged(KxCV* cv) { m_notices.Note(cv); }

void KxCVSurface::Invalidate(int stopIfInvalid) {
  // Notices of more than a quarter of the grid are read faster in one walk.
  if (!m_notices.Take(static_cast<size_t>(Count() / 4 + 1))) ForgetNotices();
  KxSurface::Invalidate(stopIfInvalid);
}

int KxCVSurface::BuildTemplate(int t, Interval& valid) {
  const int nU = m_record->NumU(), nV = m_record->NumV();
  std::vector<ZqControlVertex> vertices(static_cast<size_t>(nU) * static_cast<size_t>(nV));
  Frame frame;
  for (int j = 0; j < nV; ++j) {
    for (int i = 0; i < nU; ++i) {
      if (!VertexAt(i + j * nU, t, valid, frame, vertices[static_cast<size_t>(i) * nV + j])) return -1;
    }
  }
  m_template = m_record->BuildSurface(vertices);
  m_templateRecord = *m_record;
  if (m_template == nullptr) {
    m_written.clear();
    return 0;
  }
  m_written.swap(vertices);
  m_notices.Hold(frame.allStored && valid == InfiniteTimeInterval);
  return 1;
}

ReferenceTarget* KxCVSurface::MakeNonDependent(int) { return ObjectId(); }

// --- Transform ---------------------------------------------------------------------------------------

Kx::Status KxCVSurface::SetTransform(int t, const SetXFormPacket& packet) {
  HoldForUndo(0, 0);
  if (m_transform != nullptr) {
    m_transform->SetTransform(t, packet);
  } else {
    const wchar_t* name = GetString(kTransformStringId);
    auto* transform = new KxTransform(Model(), name != nullptr ? name : L"Transform", packet);
    ReplaceReferenceAndNotify(KxSurface::ReferenceSlotCount(), transform);
  }
  // Light vertices are placed by the transform.
  for (int k = 0; k < Count(); ++k) {
    KxCV* cv = LiveCV(k);
    if (cv != nullptr && cv->Type() == Kx::KxNonDependentCVLiteType) cv->Invalidate(1);
  }
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

TqGeMatrix3d KxCVSurface::GetTransform(int t, Interval& valid) {
  return m_transform != nullptr ? m_transform->GetTransform(t, valid) : TqGeMatrix3d();
}

void KxCVSurface::RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) {
  if (m_transform != nullptr) m_transform->RebaseParentFrame(oldParent, newParent);
}

void KxCVSurface::RescaleWorldUnits(float f) {
  if (m_transform != nullptr) m_transform->RescaleWorldUnits(f);
}

Kx::Status KxCVSurface::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  for (int k = 0; k < Count(); ++k) {
    KxCV* cv = LiveCV(k);
    if (cv != nullptr && cv->Type() == Kx::KxNonDependentCVType) set.Add(cv->ObjectId());
  }
  return Kx::Success;
}

// --- Shared vertices and connected surfaces ----------------------------------------------------------

Kx::Status KxCVSurface::FuseCV(ReferenceTarget* old, ReferenceTarget* replacement) {
  KxModel* model = Model();
  KxObject* object = model != nullptr ? model->GetObject(replacement) : nullptr;
  if (KxCV::Cast(object) == nullptr || object->Model() != model ||
      model->ObjectListPosition(replacement) < 0 || CVUseCount(old) == 0)
    return Kx::Failure;
  HoldForUndo(0, 0);
  object->AddOwner(ObjectId());
  for (int k = 0; k < Count(); ++k) {
    if (IdAt(k) == old) SetCVId(k, replacement);
  }
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxCVSurface::UnFuseCV(int t, ReferenceTarget* cv) {
  if (CVUseCount(cv) == 0) return Kx::Failure;
  std::unique_ptr<ZqCVSurface> shape = CopyAt(t);
  if (shape == nullptr) return Kx::Failure;
  HoldForUndo(0, 0);
  const int nU = NumU();
  for (int k = 0; k < Count(); ++k) {
    if (IdAt(k) == cv) SetEntry(k, NewVertex(shape->ControlVertex(k % nU, k / nU)));
  }
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

int KxCVSurface::EdgeSharedWith(ReferenceTarget* other, int edge) {
  KxModel* model = Model();
  KxObject* otherObject = model != nullptr ? model->GetObject(other) : nullptr;
  if (otherObject == nullptr || !otherObject->IsKindOf(Kx::KxSurfaceType)) return 0;
  const int nU = NumU(), nV = NumV();
  if (nU <= 0 || nV <= 0) return 0;
  int iLo = 0, iHi = 0, jLo = 0, jHi = 0;
  switch (edge) {
    case 0:
      jHi = nV - 1;
      break;
    case 1:
      iLo = iHi = nU - 1;
      jHi = nV - 1;
      break;
    case 2:
      iHi = nU - 1;
      break;
    case 3:
      iHi = nU - 1;
      jLo = jHi = nV - 1;
      break;
    default:
      break;
  }
  // One rule for every edge: each of its vertices is also the other surface's.
  for (int i = iLo; i <= iHi; ++i) {
    for (int j = jLo; j <= jHi; ++j) {
      KxCV* cv = LiveCV(i + j * nU);
      if (cv == nullptr || cv->OwnerCount() < 2 || cv->IsOwnedBy(other) == 0) return 0;
    }
  }
  return 1;
}

void KxCVSurface::CollectConnectedSurfaces(KxObjectIdSet& set) {
  KxBitFlags& flags = BitFlags();
  if (flags.GetBit(KxBitFlags::kVisitMark)) return;
  flags.SetBit(KxBitFlags::kVisitMark, 1);
  KxModel* model = Model();
  const int n = Count();
  for (int k : {0, n - 1}) {
    KxCV* cv = n > 0 && model != nullptr ? LiveCV(k) : nullptr;
    if (cv == nullptr) continue;
    // The owners are read first: the walk below may change nothing of them, but stays off the vertex.
    std::vector<ReferenceTarget*> owners;
    for (int o = 0; o < cv->OwnerCount(); ++o) owners.push_back(cv->OwnerId(o));
    for (ReferenceTarget* ownerId : owners) {
      if (ownerId == ObjectId() || model->ObjectListPosition(ownerId) < 0) continue;
      auto* owner = KxCVSurface::Cast(model->GetObject(ownerId));
      if (owner == nullptr) continue;
      for (int edge = 0; edge < 4; ++edge) {
        if (EdgeSharedWith(ownerId, edge) == 0 && owner->EdgeSharedWith(ObjectId(), edge) == 0) continue;
        set.Add(ownerId);
        owner->CollectConnectedSurfaces(set);
        break;
      }
    }
    if (n == 1) break;
  }
  if (!set.Contains(ObjectId())) return;
  NotifyCollectConnectedSurfaces(set);
  if (HasBeenTrimmed() != 0) set.Remove(ObjectId());
}

// --- Deletion, copies, facade ------------------------------------------------------------------------

Kx::Status KxCVSurface::DeleteAlsoIdSet(KxObjectIdSet& alsoDelete, KxObjectIdSet& owned) {
  KxAddGridDeleteSets(Model(), ObjectId(), m_cvs, m_links, alsoDelete, owned);
  return KxSurface::DeleteAlsoIdSet(alsoDelete, owned);
}

Kx::Status KxCVSurface::CopyAlsoIdSet(KxObjectIdSet& set) {
  KxAddGridCopySet(Model(), m_cvs, m_links, set);
  return KxSurface::CopyAlsoIdSet(set);
}

int KxCVSurface::RemapReferences(KxIdToIdMap& map, BOOL notify) {
  for (int k = 0; k < Count(); ++k) {
    ReferenceTarget* from = IdAt(k);
    if (from == nullptr) continue;
    ReferenceTarget* to = nullptr;
    if (map.Map(from, to) != Kx::Success) to = nullptr;
    SetCVId(k, to);
  }
  return KxSurface::RemapReferences(map, notify);
}

KxUIObject* KxCVSurface::UIObject(int which) {
  if (which == 0) return CachedUIObject<KxUICVSurface>(this);
  return KxSurface::UIObject(which);
}

// --- Animation tree and references -------------------------------------------------------------------

int KxCVSurface::SubAnimCount() { return ReferenceSlotCount() + Count(); }

Animatable* KxCVSurface::SubAnimAt(int i) {
  const int base = ReferenceSlotCount();
  if (i < base) return KxSurface::SubAnimAt(i);
  KxCV* cv = LiveCV(i - base);
  return cv != nullptr && cv->ShowAsSubAnim() ? cv : nullptr;
}

WStr KxCVSurface::SubAnimName(int i) {
  const int base = ReferenceSlotCount();
  if (i < base) return KxSurface::SubAnimName(i);
  KxCV* cv = LiveCV(i - base);
  if (cv != nullptr && cv->ShowAsSubAnim()) return WStr(cv->Name());
  const wchar_t* unknown = GetString(kUnknownStringId);
  return WStr(unknown != nullptr ? unknown : L"Unknown");
}

int KxCVSurface::ReferenceSlotCount() { return KxSurface::ReferenceSlotCount() + 1; }

ReferenceTarget* KxCVSurface::ReferenceSlotTarget(int i) {
  if (i < KxSurface::ReferenceSlotCount()) return KxSurface::ReferenceSlotTarget(i);
  return i == KxSurface::ReferenceSlotCount() && m_transform != nullptr ? m_transform->ObjectId() : nullptr;
}

void KxCVSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i < KxSurface::ReferenceSlotCount()) {
    KxSurface::AssignReferenceSlot(i, target);
  } else if (i == KxSurface::ReferenceSlotCount()) {
    m_transform = dynamic_cast<KxTransform*>(target);
  }
}

HostClassId KxCVSurface::ClassID() { return KxClassIdOf(Kx::KxCVSurfaceType); }
WStr KxCVSurface::ClassName() { return WStr(L"KxCVSurface"); }
uint32_t KxCVSurface::SuperClassID() { return kKxSuperClassId; }
