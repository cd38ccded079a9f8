// KxTrimmedSurface: construction and copies, the build through the kernel's trimming, the error display
// and facade copied from the whole surface (both shared with the multi-trimmed surface), the trim
// protocol's handlers, the deletion and copy sets, the references and the class registration.
#include "surfaces/KxTrimmedSurface.h"

#include <new>

#include "core/KxClassIds.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "curves/KxSurfaceTrim.h"
#include "host/ClassRegistry.h"
#include "host/PolyShape.h"
#include "kernel/ZqITrim.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqSurface.h"
#include "ui/KxUISurface.h"

namespace {

// Builds a surface by asking m_generator for a trim curve on m_whole and letting the kernel cut
// one by the other. Where no cut results, the error display and the facade are copied from
// m_whole. The message handlers keep the chain of trimmed surfaces consistent when an input is
// deleted, replaced or trimmed again, either by re-pointing a slot or by asking the model to
// remove the trim or this surface. The slots are the one route by which both pointers change after
// construction, apart from assignment, and assigning the whole slot also decides whether the
// cached facade survives.
ReferenceTarget* MakeLoadingTrimmedSurface() { return new KxTrimmedSurface(); }

struct TrimmedSurfaceRegistration {
  TrimmedSurfaceRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxTrimmedSurfaceType), kKxSuperClassId,
                            &MakeLoadingTrimmedSurface);
  }
};
const TrimmedSurfaceRegistration g_trimmedSurfaceRegistration;

// Null for a null target as well as for one that is not a surface; callers that must tell the two
// apart test the target themselves.
KxSurface* SurfaceOf(ReferenceTarget* target) {
  return KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
}

}  // namespace

KxTrimmedSurface::KxTrimmedSurface() = default;

// The whole surface is referenced before the generator is tested. A generator that CanTake refuses
// is left out silently, giving a surface that builds to nothing and shows its error display.
// Without a whole surface there is no name or property to take over.
KxTrimmedSurface::KxTrimmedSurface(KxModel* model, KxSurface* whole, KxObject* generator)
    : KxSurface(model, Kx::KxTrimmedSurfaceType) {
  if (whole != nullptr) ReplaceReferenceAndNotify(WholeSlot(), whole->ObjectId());
  if (generator != nullptr && CanTake(generator->ObjectId()))
    ReplaceReferenceAndNotify(GeneratorSlot(), generator->ObjectId());
  if (whole == nullptr) return;
  const WStr name(whole->Name());
  KxNamedObject::SetName(name.data());
  CopySurfaceProperties(whole);
}

KxTrimmedSurface::KxTrimmedSurface(const KxTrimmedSurface& other)
    : KxSurface(other), m_whole(other.m_whole), m_generator(other.m_generator) {}

// The cached facade is dropped because it was copied from the root of the chain this surface stood
// on before; the next UIObject call makes one from the new chain.
KxTrimmedSurface& KxTrimmedSurface::operator=(const KxTrimmedSurface& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  m_whole = other.m_whole;
  m_generator = other.m_generator;
  SetUIObject(nullptr);
  return *this;
}

KxTrimmedSurface::~KxTrimmedSurface() = default;

KxRuntimeTypeable* KxTrimmedSurface::Copy() const { return new KxTrimmedSurface(*this); }

// Walks down the chain by recursion. With root <- B <- A, A asks B and B asks the root, so each
// trimmed surface passes on the root's answer.
KxSurface* KxTrimmedSurface::WholeSurface() { return m_whole != nullptr ? m_whole->WholeSurface() : nullptr; }

// The dependency test comes before the undo record, so a refusal leaves neither a record nor a
// change. Null is accepted and empties the slot, after which ComputeSurface yields null.
Kx::Status KxTrimmedSurface::SetTrimCurveGenerator(KxObject* generator) {
  if (generator != nullptr && !CanTake(generator->ObjectId())) return Kx::Failure;
  HoldForUndo(0, 0);
  ReplaceReferenceAndNotify(GeneratorSlot(), generator != nullptr ? generator->ObjectId() : nullptr);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// Taking an object that is built on this surface would close a cycle, and a build would then ask
// itself for its own input.
bool KxTrimmedSurface::CanTake(ReferenceTarget* candidate) {
  return candidate != nullptr && WouldDependOnItself(candidate) == 0;
}

// --- Build and error display. ---

ZqSurface* KxTrimmedSurface::ComputeSurface(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  ZqSurface* result = nullptr;
  // Both this call and the generator's narrow own, so the result expires as soon as either input
  // changes.
  ZqSurface* w = m_whole != nullptr ? m_whole->GetSurface(t, own) : nullptr;
  if (w != nullptr && m_generator != nullptr) {
    int type = Kx::TrimNone;
    // The immediate input is named: a generator accepts any link of its surface's chain.
    const ZqCurve* c = m_generator->SurfaceTrimCurve(t, m_whole->ObjectId(), &type, own);
    ZqSurface* out = nullptr;
    // The type written by the generator becomes a yes or no for the kernel: TrimKeepOther passes
    // true, other types pass false. The output counts only with eOk, so a failed trim gives null.
    if (c != nullptr && ZqI::CreateTrimmedSurface(w, c, type == Kx::TrimKeepOther, out) == ZqI::eOk)
      result = out;
  }
  valid &= own;
  return result;
}

// The view mesh stays with its surface and is therefore copied, whereas the error mesh is returned
// as it comes. Either way the caller gets a mesh it may keep. The empty mesh at the end lets the
// caller tell nothing to show from a failure.
ZqMesh* KxTrimmedSurface::CopyViewMesh(KxSurface* from, int t) {
  if (from == nullptr) return nullptr;
  if (ZqMesh* view = from->GetMesh(t, KxMeshView)) return new (std::nothrow) ZqMesh(*view);
  // The input is hidden, so its cached error mesh is withheld: its kind's own is asked for.
  if (ZqMesh* error = from->ComputeErrorMesh(t)) return error;
  return new (std::nothrow) ZqMesh();
}

// Follows the same three steps as CopyViewMesh: copied lines, else the computed outline, else an
// empty shape.
PolyShape* KxTrimmedSurface::CopyIsoLines(KxSurface* from, int t) {
  if (from == nullptr) return nullptr;
  if (PolyShape* lines = from->GetIsoLinePolyShape(t)) return new (std::nothrow) PolyShape(*lines);
  if (PolyShape* outline = from->ComputeErrorIsoLinePolyShape(t)) return outline;
  return new (std::nothrow) PolyShape();
}

ZqMesh* KxTrimmedSurface::ComputeErrorMesh(int t) { return CopyViewMesh(m_whole, t); }

PolyShape* KxTrimmedSurface::ComputeErrorIsoLinePolyShape(int t) { return CopyIsoLines(m_whole, t); }

// --- Facade. ---

KxUISurface* KxTrimmedSurface::CopyFacade(KxSurface* from, int kind, KxSurface* display) {
  if (from == nullptr) return nullptr;
  KxUISurface* shown = KxUISurface::Cast(from->UIObject(kind));
  KxUISurface* copy = shown != nullptr ? shown->Copy() : nullptr;
  // The copy still refers to the surface it was made from and is only told to show another one.
  // FacadeShowsRootOf relies on this when it compares Surface() with the root.
  if (copy != nullptr) copy->SetDisplaySurface(display);
  return copy;
}

// False when either argument is null, so a surface that loses its input also loses its cached
// facade.
bool KxTrimmedSurface::FacadeShowsRootOf(KxUIObject* facade, KxSurface* input) {
  KxUISurface* shown = KxUISurface::Cast(facade);
  return shown != nullptr && input != nullptr && shown->Surface() == input->WholeSurface();
}

KxUIObject* KxTrimmedSurface::UIObject(int kind) {
  if (kind != 0 && kind != 42) return KxSurface::UIObject(kind);
  // Kinds 0 and 42 share one cache entry, so the first of them asked for decides which facade is
  // copied and later calls of either kind return it.
  if (KxUIObject* cached = KxNamedObject::UIObject(0)) return cached;
  KxUISurface* copy = CopyFacade(m_whole, kind, this);
  // A null copy is not cached, so the next call tries again, for example once the whole surface
  // has been set.
  if (copy != nullptr) SetUIObject(copy);
  return copy;
}

// --- Model operations. ---

ReferenceTarget* KxTrimmedSurface::MakeNonDependent(int t) {
  if (IsAboutToBeDeleted()) return nullptr;
  KxSurface* root = WholeSurface();
  if (root == nullptr) return nullptr;
  // The work is done on the root, not on this surface: the trims above it stay and cut whatever
  // replaces it.
  ReferenceTarget* made = root->MakeNonDependent(t);
  // The replacement stands where the root stood, under the chain.
  KxModel* model = Model();
  if (KxSurface* free = model != nullptr ? KxSurface::Cast(model->GetObject(made)) : nullptr) {
    // The replacement has to be hidden like the root before it, or it would show next to the
    // trimmed surface that cuts it.
    if (free->HasBeenTrimmed() == 0) free->SetHasBeenTrimmed(1);
  }
  return made;
}

// Recurses down the chain: for root <- B <- A, A adds B and B adds the root. The generator is not
// added here.
Kx::Status KxTrimmedSurface::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  if (m_whole == nullptr) return Kx::Success;
  set.Add(m_whole->ObjectId());
  return m_whole->AppendTransformAlsoIdSet(set);
}

Kx::Status KxTrimmedSurface::NonDependentCopyAlsoIdSet(KxObjectIdSet& set) {
  if (m_whole != nullptr) set.Add(m_whole->ObjectId());
  if (m_generator != nullptr) set.Add(m_generator->ObjectId());
  return Kx::Success;
}

// The whole surface is offered for deletion first, then the base works on the same two sets.
Kx::Status KxTrimmedSurface::DeleteAlsoIdSet(KxObjectIdSet& alsoDelete, KxObjectIdSet& owned) {
  if (m_whole != nullptr) alsoDelete.Add(m_whole->ObjectId());
  return KxSurface::DeleteAlsoIdSet(alsoDelete, owned);
}

// The base runs first, then this surface's id is removed from the owners and the flag cleared.
// Without the second step a surviving whole surface would stay hidden with nothing left to stand
// for it.
void KxTrimmedSurface::PrepareForDelete(int t) {
  KxSurface::PrepareForDelete(t);
  if (m_whole == nullptr) return;
  m_whole->RemoveOwner(ObjectId());
  m_whole->SetHasBeenTrimmed(0);
}

int KxTrimmedSurface::RemapReferences(KxIdToIdMap& map, BOOL notify) {
  // Must come first: it re-points m_whole, so the flag below is set on the surface now referenced
  // and not on the one this was copied from.
  KxSurface::RemapReferences(map, notify);
  if (m_whole != nullptr) m_whole->SetHasBeenTrimmed(1);
  return 1;
}

// --- Messages. ---

void KxTrimmedSurface::DependentBeingDeleted(int t, ReferenceTarget* object) {
  KxModel* model = Model();
  if (IsAboutToBeDeleted() || model == nullptr || object == nullptr) return;
  if (m_generator != nullptr && object == m_generator->ObjectId()) {
    model->TrimReplaceSurface(this, t);
  } else if (m_whole != nullptr && object == m_whole->ObjectId()) {
    model->DeleteObject(t, ObjectId(), nullptr, 1);
  }
}

void KxTrimmedSurface::ObjectReplaced(int t, ReferenceTarget* old, ReferenceTarget* successor) {
  if (old == nullptr) return;
  if (m_generator != nullptr && old == m_generator->ObjectId()) {
    // Another curve of a kind that trims surfaces takes the trim over with the reference, with the
    // type the old generator trims by.
    auto* next = dynamic_cast<KxObject*>(successor);
    if (next != nullptr &&
        (next->IsKindOf(Kx::Kx2dSurfaceCurveType) || next->IsKindOf(Kx::KxSurfaceFitPointCurveType))) {
      if (KxSurfaceTrimmer* trimmer = KxSurfaceTrimmer::Of(next)) {
        // TrimKeep stands when there is no whole surface to ask about.
        int type = Kx::TrimKeep;
        Interval ignored = InfiniteTimeInterval;
        // Called only for the type it writes; the returned curve is not used. It has to run while
        // m_generator is still the old object.
        if (m_whole != nullptr) m_generator->SurfaceTrimCurve(t, m_whole->ObjectId(), &type, ignored);
        // The type arrives as a plain int and is checked before the cast. Both an unknown value
        // and TrimNone become TrimKeep, so the new curve takes over an active trim.
        trimmer->SetTrimmedSurface(this, Kx::IsTrimType(type) && type != Kx::TrimNone
                                             ? static_cast<Kx::TrimType>(type)
                                             : Kx::TrimKeep);
      }
      return;
    }
    KxModel* model = Model();
    // A successor that cannot trim, null included, ends the trim: the model puts the whole surface
    // back in this one's place.
    if (!IsAboutToBeDeleted() && model != nullptr) model->TrimReplaceSurface(this, t);
    return;
  }
  if (m_whole != nullptr && old == m_whole->ObjectId()) {
    // Only the flag is set here. The reference itself is moved elsewhere, through the slot
    // assignment.
    if (KxSurface* next = SurfaceOf(successor)) next->SetHasBeenTrimmed(1);
  }
}

void KxTrimmedSurface::UnTrimReplaced(ReferenceTarget* sender, ReferenceTarget* successor) {
  // The first test matters when a surface is trimmed again. With root <- A, a new trim B of the
  // root announces the successor B: A re-points to B, giving root <- B <- A, while B, which also
  // references the root, sees its own id and keeps it.
  if (successor == ObjectId() || m_whole == nullptr || sender != m_whole->ObjectId()) return;
  KxSurface* next = SurfaceOf(successor);
  if (next == nullptr || !CanTake(successor)) return;
  // Recorded first: the undo of the host's reference change tells nobody, the snapshot's does.
  HoldForUndo(0, 0);
  ReplaceReferenceAndNotify(WholeSlot(), successor);
  next->SetHasBeenTrimmed(1);
  InvalidateForEdit(Kx::EditGeometry);
}

void KxTrimmedSurface::ReplaceRefs(ReferenceTarget* old, ReferenceTarget* successor) {
  if (old == nullptr) return;
  if (m_whole != nullptr && old == m_whole->ObjectId()) {
    KxSurface* next = SurfaceOf(successor);
    // A replacement that is missing, not a surface, dying or built on this one cannot be cut, so
    // this surface is deleted with the input it lost.
    if (next == nullptr || next->IsAboutToBeDeleted() != 0 || !CanTake(successor)) {
      // Nothing is left to cut.
      KxModel* model = Model();
      if (!IsAboutToBeDeleted() && model != nullptr) model->DeleteObject(0, ObjectId(), nullptr, 1);
      return;
    }
    HoldForUndo(0, 0);
    ReplaceReferenceAndNotify(WholeSlot(), successor);
    InvalidateForEdit(Kx::EditGeometry);
    return;
  }
  // A trimmed generator was untrimmed: its input, the curve it cut, trims on in its place (the killed
  // trimmed curve is never kept).
  if (m_generator != nullptr && old == m_generator->ObjectId()) {
    auto* next = dynamic_cast<KxObject*>(successor);
    HoldForUndo(0, 0);
    // An unsuitable successor empties the slot instead of deleting this surface; it stays in the
    // model without a cut and shows its error display.
    ReplaceReferenceAndNotify(GeneratorSlot(), next != nullptr && CanTake(successor) ? successor : nullptr);
    InvalidateForEdit(Kx::EditGeometry);
  }
}

// The mark is set before the set is consulted, so each surface is handled at most once per marking
// and the walk ends even where surfaces are connected in a ring. Only a surface already in the set
// pulls in its whole surface and lets that one pass the question on.
void KxTrimmedSurface::CollectConnectedSurfaces(KxObjectIdSet& set) {
  if (m_whole == nullptr || BitFlags().GetBit(KxBitFlags::kVisitMark)) return;
  BitFlags().SetBit(KxBitFlags::kVisitMark, 1);
  if (!set.Contains(ObjectId())) return;
  set.Add(m_whole->ObjectId());
  m_whole->NotifyCollectConnectedSurfaces(set);
}

// --- References. ---

ReferenceTarget* KxTrimmedSurface::AnimGraphChildAt(int i) {
  if (i == WholeSlot()) return nullptr;
  return KxSurface::AnimGraphChildAt(i);
}

// The two extra slots are those WholeSlot and GeneratorSlot compute; the three have to change
// together.
int KxTrimmedSurface::ReferenceSlotCount() { return KxSurface::ReferenceSlotCount() + 2; }

ReferenceTarget* KxTrimmedSurface::ReferenceSlotTarget(int i) {
  if (i < WholeSlot()) return KxSurface::ReferenceSlotTarget(i);
  if (i == WholeSlot()) return m_whole != nullptr ? m_whole->ObjectId() : nullptr;
  if (i == GeneratorSlot()) return m_generator != nullptr ? m_generator->ObjectId() : nullptr;
  return nullptr;
}

void KxTrimmedSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i < WholeSlot()) {
    KxSurface::AssignReferenceSlot(i, target);
  } else if (i == WholeSlot()) {
    KxSurface* whole = SurfaceOf(target);
    // A target of the wrong type leaves the old reference in place, whereas a null target clears
    // it.
    if (target != nullptr && whole == nullptr) return;
    m_whole = whole;
    // A facade copied from another chain's root would show a surface this one no longer stands on.
    KxUIObject* facade = KxNamedObject::UIObject(0);
    // Compared after the change, by root and not by immediate input. Going from root <- A to root
    // <- B <- A keeps A's facade, since the root is the same; moving A to another root, or to
    // none, drops it.
    if (facade != nullptr && !FacadeShowsRootOf(facade, whole)) SetUIObject(nullptr);
  } else if (i == GeneratorSlot()) {
    auto* generator = dynamic_cast<KxObject*>(target);
    if (target != nullptr && generator == nullptr) return;
    m_generator = generator;
  }
}

HostClassId KxTrimmedSurface::ClassID() { return KxClassIdOf(Kx::KxTrimmedSurfaceType); }
WStr KxTrimmedSurface::ClassName() { return WStr(L"KxTrimmedSurface"); }
uint32_t KxTrimmedSurface::SuperClassID() { return kKxSuperClassId; }
