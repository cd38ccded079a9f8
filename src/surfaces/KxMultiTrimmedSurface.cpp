// KxMultiTrimmedSurface: construction in the base surface's place, the generator list and its edits,
// the build through the kernel's list trimming, facades, the handlers, the deletion and copy sets, the
// references, chunks and snapshots, and the class registration. The error display and facade copies
// are the trimmed surface's.
#include "surfaces/KxMultiTrimmedSurface.h"

#include <new>

#include "core/KxClassIds.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "curves/KxCurve.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "host/Tab.h"
#include "kernel/ZqITrim.h"
#include "kernel/ZqSurface.h"
#include "surfaces/KxTrimmedSurface.h"
#include "ui/KxUIMultiTrimmedSurface.h"
#include "ui/KxUISurface.h"

namespace {

// Trims one base surface by a list of curves at once and stands in the base's place in the model.
// The constructor takes over the base's name, properties and owners. List edits work on a copy of
// the list, record undo and pass the copy to Relay, which exchanges the references;
// AssignReferenceSlot then stores each pointer. ComputeSurface collects one trim curve per
// generator and lets the kernel cut the base with them. The message handlers keep the base and
// list valid when other objects are deleted, replaced or untrimmed.
ReferenceTarget* MakeLoadingMultiTrimmedSurface() { return new KxMultiTrimmedSurface(); }

// Registration happens during static initialization, before a file holding this class can be
// loaded.
struct MultiTrimmedSurfaceRegistration {
  MultiTrimmedSurfaceRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxMultiTrimmedSurfaceType), kKxSuperClassId,
                            &MakeLoadingMultiTrimmedSurface);
  }
};
const MultiTrimmedSurfaceRegistration g_multiTrimmedSurfaceRegistration;

KxSurface* SurfaceOf(ReferenceTarget* target) {
  return KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
}
KxCurve* CurveOf(ReferenceTarget* target) { return KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(target)); }

// Whether one of holder's object slots holds target.
bool Holds(KxReferenceable& holder, ReferenceTarget* target) {
  // Controller slots are passed over: ownership here follows the object slots alone.
  for (int i = 0; i < holder.ReferenceSlotCount(); ++i) {
    if (!holder.IsControllerRef(i) && holder.ReferenceSlotTarget(i) == target) return true;
  }
  return false;
}

}  // namespace

KxMultiTrimmedSurface::KxMultiTrimmedSurface() = default;

KxMultiTrimmedSurface::KxMultiTrimmedSurface(KxModel* model, KxSurface* surface)
    : KxSurface(model, Kx::KxMultiTrimmedSurfaceType) {
  // Without a surface the object is still registered with the model, but has no base and builds
  // nothing.
  if (surface == nullptr) return;
  ReplaceReferenceAndNotify(BaseSlot(), surface->ObjectId());
  const WStr name(surface->Name());
  KxNamedObject::SetName(name.data());
  CopySurfaceProperties(surface);
  std::vector<ReferenceTarget*> moved;
  // The count is taken once and the first owner is moved each time, since removing it brings the
  // next one to the front. With owners A, B and C, three rounds each find their owner at index 0.
  for (int n = surface->OwnerCount(); n > 0; --n) {
    ReferenceTarget* owner = surface->OwnerId(0);
    moved.push_back(owner);
    AddOwner(owner);
    surface->RemoveOwner(owner);
  }
  if (model != nullptr) model->ObjectUnTrimReplacedNotify(surface->ObjectId(), ObjectId());
  // This object becomes the surface's owner only after the old owners have moved; added earlier,
  // it would have been moved onto itself by the loop.
  surface->AddOwner(ObjectId());
  surface->SetHasBeenTrimmed(1);
  // Sent last, when the base slot, the owners and the trimmed flag are already in place for
  // whoever re-points in answer. This object may hear it too, and UnTrimReplaced ignores a
  // successor that is itself.
  surface->NotifyUnTrimReplaced(ObjectId());
  // An owner that holds the surface and did not re-point to this one stays its owner: owners always
  // hold what lists them.
  for (ReferenceTarget* id : moved) {
    auto* owner = dynamic_cast<KxReferenceable*>(id);
    // An owner goes back only if it still holds the surface and does not hold this object; one
    // that holds both stays here.
    if (owner == nullptr || Holds(*owner, ObjectId()) || !Holds(*owner, surface->ObjectId())) continue;
    RemoveOwner(id);
    surface->AddOwner(id);
  }
  Invalidate(1);
}

// The pointers are copied as they are, without taking references. The list facade is left out
// because it is bound to one object; the copy makes its own on demand.
KxMultiTrimmedSurface::KxMultiTrimmedSurface(const KxMultiTrimmedSurface& other)
    : KxSurface(other),
      m_base(other.m_base),
      m_trimType(other.m_trimType),
      m_generators(other.m_generators) {}

KxMultiTrimmedSurface& KxMultiTrimmedSurface::operator=(const KxMultiTrimmedSurface& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  m_base = other.m_base;
  m_trimType = other.m_trimType;
  m_generators = other.m_generators;
  // The cached facade was made for the previous base, so it is dropped and made again at the next
  // request.
  SetUIObject(nullptr);
  return *this;
}

KxMultiTrimmedSurface::~KxMultiTrimmedSurface() {
  // The list facade is owned here, apart from the facade cached by the base class.
  delete m_listFacade;
  m_listFacade = nullptr;
}

KxRuntimeTypeable* KxMultiTrimmedSurface::Copy() const { return new KxMultiTrimmedSurface(*this); }

KxSurface* KxMultiTrimmedSurface::WholeSurface() {
  // The question goes down base by base, so a trim of a trim answers with the surface beneath
  // both.
  return m_base != nullptr ? m_base->WholeSurface() : nullptr;
}

bool KxMultiTrimmedSurface::CanTake(ReferenceTarget* candidate) {
  // Refuses null and anything that would close a dependency loop, this surface included. Each path
  // that brings in a base or generator by edit or message asks this before changing anything.
  return candidate != nullptr && WouldDependOnItself(candidate) == 0;
}

// --- Trim type and list. ---

Kx::Status KxMultiTrimmedSurface::SetTrimType(Kx::TrimType type) {
  // An unchanged type succeeds without an undo record or a rebuild.
  if (type == m_trimType) return Kx::Success;
  if (!Kx::IsTrimType(type)) return Kx::Failure;
  HoldForUndo(0, 0);
  m_trimType = type;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

KxCurve* KxMultiTrimmedSurface::GetTrimCurveGenerator(int i) const {
  return i >= 0 && i < TrimCurveGeneratorCount() ? m_generators[static_cast<size_t>(i)] : nullptr;
}

Kx::Status KxMultiTrimmedSurface::AppendTrimCurveGenerator(KxCurve* curve) {
  return InsertTrimCurveGenerator(curve, TrimCurveGeneratorCount());
}

void KxMultiTrimmedSurface::Relay(const std::vector<KxCurve*>& list) {
  // Every reference goes before any is made again, so a curve in two places is never released.
  for (int k = TrimCurveGeneratorCount() - 1; k >= 0; --k) DeleteReferenceAndNotify(GeneratorSlot(k));
  // The size set here does not last: storing into slot 0 of {A, B, C} cuts the empty tail back to
  // one entry, and B and C then grow the list again in AssignReferenceSlot. A null between two
  // curves stays as a gap, while nulls at the end are lost.
  m_generators.assign(list.size(), nullptr);
  for (size_t k = 0; k < list.size(); ++k) {
    if (list[k] != nullptr)
      ReplaceReferenceAndNotify(GeneratorSlot(static_cast<int>(k)), list[k]->ObjectId());
  }
  InvalidateForEdit(Kx::EditGeometry);
}

Kx::Status KxMultiTrimmedSurface::InsertTrimCurveGenerator(KxCurve* curve, int index) {
  // An index equal to the count is allowed and appends. The checks precede the undo record, so a
  // refused call leaves no trace.
  if (curve == nullptr || index < 0 || index > TrimCurveGeneratorCount() || !CanTake(curve->ObjectId()))
    return Kx::Failure;
  // A copy is needed because Relay empties m_generators before it reads the list. Inserting C at 1
  // into {A, B} gives {A, C, B}, which moves B to a later slot.
  std::vector<KxCurve*> list = m_generators;
  list.insert(list.begin() + index, curve);
  HoldForUndo(0, 0);
  Relay(list);
  return Kx::Success;
}

Kx::Status KxMultiTrimmedSurface::DeleteTrimCurveGenerator(int index) {
  if (index < 0 || index >= TrimCurveGeneratorCount()) return Kx::Failure;
  std::vector<KxCurve*> list = m_generators;
  list.erase(list.begin() + index);
  // The snapshot holds the list's length and the trim type, so it is taken before the references
  // move.
  HoldForUndo(0, 0);
  Relay(list);
  return Kx::Success;
}

// --- Build, display, facades. ---

ZqSurface* KxMultiTrimmedSurface::ComputeSurface(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  ZqSurface* result = nullptr;
  // With no generators the base is not even asked for its surface: the result is null and the
  // validity is not narrowed.
  ZqSurface* s = m_base != nullptr && !m_generators.empty() ? m_base->GetSurface(t, own) : nullptr;
  Tab<ZqCurve*> curves;
  bool complete = s != nullptr;
  for (size_t k = 0; complete && k < m_generators.size(); ++k) {
    KxCurve* generator = m_generators[k];
    // A gap in the list is skipped, unlike a generator that fails to give a curve.
    if (generator == nullptr) continue;
    int type = Kx::TrimNone;
    ZqCurve* c = generator->SurfaceTrimCurve(t, m_base->ObjectId(), &type, own);
    // One missing curve ends the build, as cutting with the rest would give a different shape. The
    // generator is asked for its curve on this particular base, and it narrows own as well.
    complete = c != nullptr && curves.Append(1, &c) >= 0;
  }
  ZqSurface* out = nullptr;
  // A list of nothing but gaps gives no curves and so no surface. The flag tells the kernel which
  // side to keep.
  if (complete && curves.Count() > 0 &&
      ZqI::CreateTrimmedSurface(s, curves, m_trimType == Kx::TrimKeepOther, out) == ZqI::eOk)
    result = out;
  // This happens for a null result too, so a failed build is tried again once an input changes
  // with time.
  valid &= own;
  return result;
}

ZqMesh* KxMultiTrimmedSurface::ComputeErrorMesh(int t) { return KxTrimmedSurface::CopyViewMesh(m_base, t); }

PolyShape* KxMultiTrimmedSurface::ComputeErrorIsoLinePolyShape(int t) {
  return KxTrimmedSurface::CopyIsoLines(m_base, t);
}

KxUIObject* KxMultiTrimmedSurface::UIObject(int kind) {
  if (kind == kKxSurfaceTexturesFacade) return KxSurface::UIObject(kind);
  if (kind == 0) {
    // The KxNamedObject call looks up the cached facade; KxSurface's version is bypassed so that a
    // copy of the base's facade can be made here.
    if (KxUIObject* cached = KxNamedObject::UIObject(0)) return cached;
    KxUISurface* copy = KxTrimmedSurface::CopyFacade(m_base, 0, this);
    // A null copy is not stored, so a later request tries again, for instance once there is a
    // base.
    if (copy != nullptr) SetUIObject(copy);
    return copy;
  }
  if (kind == 42) {
    KxSurface* root = WholeSurface();
    return root != nullptr ? root->UIObject(42) : nullptr;
  }
  if (kind == kKxMultiTrimmedListFacade) {
    // Made at the first request and kept until destruction; a failed allocation returns null and
    // is tried again next time.
    if (m_listFacade == nullptr) m_listFacade = new (std::nothrow) KxUIMultiTrimmedSurface(this);
    return m_listFacade;
  }
  return nullptr;
}

// --- Model operations. ---

ReferenceTarget* KxMultiTrimmedSurface::MakeNonDependent(int t) {
  // Once deletion has begun, no independent replacement is made from the root.
  if (IsAboutToBeDeleted()) return nullptr;
  KxSurface* root = WholeSurface();
  return root != nullptr ? root->MakeNonDependent(t) : nullptr;
}

Kx::Status KxMultiTrimmedSurface::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  for (KxCurve* generator : m_generators) {
    if (generator == nullptr) continue;
    set.Add(generator->ObjectId());
    // What each curve moves with is added too, whereas NonDependentCopyAlsoIdSet below adds only
    // the direct inputs.
    generator->AppendTransformAlsoIdSet(set);
  }
  if (m_base != nullptr) {
    set.Add(m_base->ObjectId());
    m_base->AppendTransformAlsoIdSet(set);
  }
  return Kx::Success;
}

Kx::Status KxMultiTrimmedSurface::NonDependentCopyAlsoIdSet(KxObjectIdSet& set) {
  if (m_base != nullptr) set.Add(m_base->ObjectId());
  for (KxCurve* generator : m_generators) {
    if (generator != nullptr) set.Add(generator->ObjectId());
  }
  return Kx::Success;
}

Kx::Status KxMultiTrimmedSurface::DeleteAlsoIdSet(KxObjectIdSet& alsoDelete, KxObjectIdSet& owned) {
  // The base exists in the model beneath this surface, so deleting the trimmed form takes the base
  // along.
  if (m_base != nullptr) alsoDelete.Add(m_base->ObjectId());
  return KxSurface::DeleteAlsoIdSet(alsoDelete, owned);
}

void KxMultiTrimmedSurface::PrepareForDelete(int t) {
  KxSurface::PrepareForDelete(t);
  if (m_base == nullptr) return;
  // The base may outlive this object, so the link and the trimmed mark set at construction are
  // both undone.
  m_base->RemoveOwner(ObjectId());
  m_base->SetHasBeenTrimmed(0);
}

int KxMultiTrimmedSurface::RemapReferences(KxIdToIdMap& map, BOOL notify) {
  KxSurface::RemapReferences(map, notify);
  // The base class's remapping can put another surface in the base slot, and that one has to carry
  // the trimmed mark. The order matters: done first, the mark would go to the old base.
  if (m_base != nullptr) m_base->SetHasBeenTrimmed(1);
  return 1;
}

// --- Messages. ---

void KxMultiTrimmedSurface::DependentBeingDeleted(int t, ReferenceTarget* object) {
  KxModel* model = Model();
  if (IsAboutToBeDeleted() || model == nullptr || object == nullptr) return;
  // Losing the base leaves nothing to trim, so this surface is deleted with it; losing a generator
  // only shortens the list.
  if (m_base != nullptr && object == m_base->ObjectId()) {
    model->DeleteObject(t, ObjectId(), nullptr, 1);
    return;
  }
  if (CurveOf(object) == nullptr) return;
  // All entries of the curve go in one step with one undo record: {A, B, A} losing A becomes {B}.
  std::vector<KxCurve*> kept;
  for (KxCurve* generator : m_generators) {
    if (generator == nullptr || generator->ObjectId() != object) kept.push_back(generator);
  }
  // Equal sizes mean the object was not a generator, so neither undo nor geometry is touched.
  if (kept.size() == m_generators.size()) return;
  HoldForUndo(0, 0);
  Relay(kept);
}

void KxMultiTrimmedSurface::ObjectReplaced(int, ReferenceTarget* old, ReferenceTarget* successor) {
  if (old == nullptr) return;
  if (m_base != nullptr && old == m_base->ObjectId()) {
    // Only the mark is set here; the base slot itself is not changed by this handler.
    if (KxSurface* next = SurfaceOf(successor)) next->SetHasBeenTrimmed(1);
    return;
  }
  if (CurveOf(old) == nullptr) return;
  // A curve on a surface trims on in old's place (the reference moves to it).
  KxCurve* next = CurveOf(successor);
  if (next != nullptr && next->IsCurveOnSurface() != 0) return;
  // Runs from the end because each deletion moves the later entries down; going upwards, the entry
  // after a deleted one would be missed.
  for (int k = TrimCurveGeneratorCount() - 1; k >= 0; --k) {
    KxCurve* generator = m_generators[static_cast<size_t>(k)];
    if (generator != nullptr && generator->ObjectId() == old) DeleteTrimCurveGenerator(k);
  }
}

void KxMultiTrimmedSurface::UnTrimReplaced(ReferenceTarget* sender, ReferenceTarget* successor) {
  // This object as successor is the constructor's own message: following it would make the surface
  // its own base. Messages from anything but the present base are ignored.
  if (successor == ObjectId() || m_base == nullptr || sender != m_base->ObjectId()) return;
  KxSurface* next = SurfaceOf(successor);
  if (next == nullptr || !CanTake(successor)) return;
  HoldForUndo(0, 0);
  // Goes through the slot, so AssignReferenceSlot also drops a cached facade that shows another
  // root.
  ReplaceReferenceAndNotify(BaseSlot(), successor);
  next->SetAutoCreated(1);
  next->SetHasBeenTrimmed(1);
  InvalidateForEdit(Kx::EditGeometry);
}

void KxMultiTrimmedSurface::ReplaceRefs(ReferenceTarget* old, ReferenceTarget* successor) {
  if (old == nullptr) return;
  if (m_base != nullptr && old == m_base->ObjectId()) {
    KxSurface* next = SurfaceOf(successor);
    // A successor that is no surface, or that depends on this one, leaves the present base in
    // place.
    if (next == nullptr || !CanTake(successor)) return;
    HoldForUndo(0, 0);
    ReplaceReferenceAndNotify(BaseSlot(), successor);
    next->SetAutoCreated(1);
    InvalidateForEdit(Kx::EditGeometry);
    return;
  }
  // A trimmed generator was untrimmed: the curve it cut takes its entries (the killed trimmed curve is
  // never kept).
  KxCurve* next = CurveOf(successor);
  std::vector<KxCurve*> list = m_generators;
  bool changed = false;
  for (KxCurve*& generator : list) {
    if (generator == nullptr || generator->ObjectId() != old) continue;
    // Entries are changed in the copy; an unusable successor leaves null, which the second pass
    // removes. With T untrimmed to C, {A, T, B} becomes {A, C, B}; without a usable successor it
    // becomes {A, B}.
    generator = next != nullptr && CanTake(successor) ? next : nullptr;
    changed = true;
  }
  if (!changed) return;
  std::vector<KxCurve*> kept;
  for (KxCurve* generator : list) {
    if (generator != nullptr) kept.push_back(generator);
  }
  HoldForUndo(0, 0);
  Relay(kept);
}

// --- References. ---

int KxMultiTrimmedSurface::ReferenceSlotCount() { return GeneratorSlot(TrimCurveGeneratorCount()); }

ReferenceTarget* KxMultiTrimmedSurface::ReferenceSlotTarget(int i) {
  if (i < BaseSlot()) return KxSurface::ReferenceSlotTarget(i);
  if (i == BaseSlot()) return m_base != nullptr ? m_base->ObjectId() : nullptr;
  // An index past the list gives null through the getter's range check.
  KxCurve* generator = GetTrimCurveGenerator(i - GeneratorSlot(0));
  return generator != nullptr ? generator->ObjectId() : nullptr;
}

void KxMultiTrimmedSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i < BaseSlot()) {
    KxSurface::AssignReferenceSlot(i, target);
    return;
  }
  if (i == BaseSlot()) {
    KxSurface* base = SurfaceOf(target);
    // A target of the wrong kind changes nothing, whereas a null one empties the slot.
    if (target != nullptr && base == nullptr) return;
    m_base = base;
    KxUIObject* facade = KxNamedObject::UIObject(0);
    // A new base over the same root keeps the facade, so its holders need not fetch another.
    if (facade != nullptr && !KxTrimmedSurface::FacadeShowsRootOf(facade, base)) SetUIObject(nullptr);
    return;
  }
  KxCurve* curve = CurveOf(target);
  if (target != nullptr && curve == nullptr) return;
  const int k = i - GeneratorSlot(0);
  if (k < TrimCurveGeneratorCount()) {
    m_generators[static_cast<size_t>(k)] = curve;
    // The list never ends in an empty slot: undo and redo restore the references one by one after (or
    // before) the snapshot that sized the list, so its length follows the references themselves.
    while (!m_generators.empty() && m_generators.back() == nullptr) m_generators.pop_back();
  } else if (curve != nullptr && k < kKxMaxTrimCurveGenerators) {
    // Slots may be filled out of order: with one entry, a curve for k = 3 makes four, with 1 and 2
    // null until their own references arrive. A null past the end adds nothing.
    m_generators.resize(static_cast<size_t>(k) + 1, nullptr);
    m_generators[static_cast<size_t>(k)] = curve;
  }
}

HostClassId KxMultiTrimmedSurface::ClassID() { return KxClassIdOf(Kx::KxMultiTrimmedSurfaceType); }
WStr KxMultiTrimmedSurface::ClassName() { return WStr(L"KxMultiTrimmedSurface"); }
uint32_t KxMultiTrimmedSurface::SuperClassID() { return kKxSuperClassId; }

// --- Chunks and snapshots. ---

IOResult KxMultiTrimmedSurface::Save(ISave* isave) {
  const IOResult result = KxSurface::Save(isave);
  if (result != IOResultOk) return result;
  isave->StartChunk(kKxMultiTrimmedSurfaceChunk);
  // The count includes gaps, because the saved references are matched to entries by slot number.
  IOResult written = KxWriteInt32(isave, TrimCurveGeneratorCount());
  if (written == IOResultOk) written = KxWriteInt32(isave, m_trimType);
  // The chunk is closed even after a failed write, to keep starts and finishes paired.
  isave->FinishChunk();
  return written;
}

IOResult KxMultiTrimmedSurface::LoadCountAndType(ILoad* iload) {
  int32_t count = 0;
  int32_t type = 0;
  if (KxReadInt32(iload, count) != IOResultOk || KxReadInt32(iload, type) != IOResultOk) return IOResultError;
  // Both values are checked before either is stored, so a damaged chunk changes neither the list
  // nor the type, and the limit bounds the allocation.
  if (count < 0 || count > kKxMaxTrimCurveGenerators || !Kx::IsTrimType(type)) return IOResultError;
  // The entries come with the host's reference loading.
  m_generators.assign(static_cast<size_t>(count), nullptr);
  m_trimType = static_cast<Kx::TrimType>(type);
  return IOResultOk;
}

IOResult KxMultiTrimmedSurface::Load(ILoad* iload) {
  IOResult result = KxSurface::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  // A file that ends here is accepted, and the list and trim type stay as they were.
  if (result == IOResultEnd) return IOResultOk;
  if (result != IOResultOk) return result;
  const unsigned short id = iload->EnteredChunkId();
  IOResult read = IOResultOk;
  // The older chunk holds the same two values.
  if (id == kKxMultiTrimmedSurfaceChunk || id == kKxMultiTrimmedSurfaceOlderChunk)
    read = LoadCountAndType(iload);
  // Leaving also passes over a chunk with another id, whose content was not read. A read error
  // takes precedence over the result of leaving.
  const IOResult left = iload->LeaveChunk();
  return read != IOResultOk ? read : left;
}

IOResult KxMultiTrimmedSurface::SaveState(ISave* isave, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxSurface::SaveState(isave, callBase);
    if (result != IOResultOk) return result;
  }
  // Written bare, without a chunk, in the order LoadState reads them.
  IOResult result = KxWriteInt32(isave, TrimCurveGeneratorCount());
  if (result == IOResultOk) result = KxWriteInt32(isave, m_trimType);
  return result;
}

IOResult KxMultiTrimmedSurface::LoadState(ILoad* iload, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxSurface::LoadState(iload, callBase);
    if (result != IOResultOk) return result;
  }
  int32_t count = 0;
  int32_t type = 0;
  if (KxReadInt32(iload, count) != IOResultOk || KxReadInt32(iload, type) != IOResultOk) return IOResultError;
  if (count < 0 || count > kKxMaxTrimCurveGenerators || !Kx::IsTrimType(type)) return IOResultError;
  // The entries are the host's to restore: those inside the new length are kept.
  m_generators.resize(static_cast<size_t>(count), nullptr);
  m_trimType = static_cast<Kx::TrimType>(type);
  // The restored type and length change the shape, so what was built before is dropped.
  Invalidate(1);
  return IOResultOk;
}
