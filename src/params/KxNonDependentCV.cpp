// KxNonDependentCV: construction, setting and evaluating through the own transform, controllers, the
// owner set, re-parenting, unit rescaling, the upgrade of a light vertex, chunks and undo snapshot.
#include "params/KxNonDependentCV.h"

#include <new>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxIdChunks.h"
#include "core/KxIdToIdMap.h"
#include "core/KxMasterControl.h"
#include "core/KxModel.h"
#include "core/KxValueIo.h"
#include "core/KxValueLimits.h"
#include "host/AnimateMode.h"
#include "host/ClassRegistry.h"
#include "host/Control.h"
#include "host/Hold.h"
#include "host/Matrix3.h"
#include "host/SetXFormPacket.h"
#include "host/Streams.h"
#include "params/KxNonDependentCVLite.h"
#include "params/KxTransform.h"

namespace {

constexpr int kTransformStringId = 16;

// The registry needs a plain function for making an instance. It returns the loading form, whose
// value and owners Load fills in afterwards and whose references arrive through
// AssignReferenceSlot.
ReferenceTarget* MakeLoadingFreeCV() { return new KxNonDependentCV(); }

// The constructor does the registering, so the one static instance below enters the class during
// static initialisation, before any file is read.
struct FreeCVClassRegistration {
  FreeCVClassRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxNonDependentCVType), kKxSuperClassId, &MakeLoadingFreeCV);
  }
};
const FreeCVClassRegistration g_freeCVClassRegistration;

// transformBy changes a point in place, so this works on a local point and leaves the caller's
// coordinates alone.
TqGePoint3d Placed(const TqGeMatrix3d& m, double x, double y, double z) {
  TqGePoint3d p(x, y, z);
  p.transformBy(m);
  return p;
}

}  // namespace

KxNonDependentCV::KxNonDependentCV() = default;

KxNonDependentCV::KxNonDependentCV(KxModel* model, const ZqControlVertex& cv)
    : KxNonDependentCV(model, cv, Kx::KxNonDependentCVType) {}

// The transform goes into slot 2 before the position is set, because SetCV converts the given
// world point through whatever transform is there. With the identity packet the local position
// starts out equal to cv.
KxNonDependentCV::KxNonDependentCV(KxModel* model, const ZqControlVertex& cv, Kx::Types type)
    : KxCV(model, type) {
  // GetString can give null, and then the literal name is used instead.
  const wchar_t* text = GetString(kTransformStringId);
  auto* transform = new KxTransform(model, text != nullptr ? text : L"Transform", MakeIdentityPacket());
  if (transform != nullptr) ReplaceReferenceAndNotify(2, transform);
  KxNonDependentCV::SetCV(0, cv);
}

KxNonDependentCV::KxNonDependentCV(const KxNonDependentCV& other)
    : KxCV(other), m_value(other.m_value), m_owners(other.m_owners), m_transform(other.m_transform) {
  // Slot 2 is copied as it stands in either case. Only the controllers depend on the kind of copy:
  // a shallow one keeps just the stored value and carries no animation.
  const bool shallow = other.Model() != nullptr && other.Model()->IsShallowCopy();
  m_pointController = shallow ? nullptr : other.m_pointController;
  m_weightController = shallow ? nullptr : other.m_weightController;
}

KxNonDependentCV::~KxNonDependentCV() = default;

KxRuntimeTypeable* KxNonDependentCV::Copy() const { return new KxNonDependentCV(*this); }

// --- Values ------------------------------------------------------------------------------------------

Kx::Status KxNonDependentCV::SetCV(int t, ZqControlVertex cv) {
  // Both checks come before the undo record and before any member changes, so a rejected vertex
  // leaves no trace.
  TqGePoint3d p(cv.x, cv.y, cv.z);
  if (!KxUsablePoint(p) || !KxUsableWeight(cv.w)) return Kx::Failure;
  if (m_transform != nullptr) {
    Interval ignored = InfiniteTimeInterval;
    const TqGeMatrix3d m = m_transform->GetTransform(t, ignored);
    // A singular matrix has no inverse; the world point is then stored unchanged as the local one.
    if (!m.isSingular()) p.transformBy(m.inverse());
  }
  // Checked again because the inverse can enlarge the numbers: with a transform scaling by 0.001,
  // a world x of 5000 becomes a local x of 5000000. A usable world point can thus give an unusable
  // local one.
  if (!KxUsableAnimatablePoint(p)) return Kx::Failure;
  LocalValue given{p.x, p.y, p.z, cv.w >= kKxMinCVWeight ? cv.w : kKxMinCVWeight};
  HoldForUndo(0, 0);
  // m_value still holds the old state here, and the new controllers are seeded from it. Making
  // them after StoreValue would lose the old value the animation has to start from. A vertex that
  // already has one of the two controllers gets none here.
  if (AreWeKeying(t) && m_pointController == nullptr && m_weightController == nullptr) {
    MakeSeededControllers(m_value, true);
  }
  StoreValue(t, m_value, given);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// The result is a fresh heap object for each call, or null when the allocation fails.
ZqControlVertex* KxNonDependentCV::EvaluateCV(int t, Interval& valid) {
  ZqControlVertex value;
  EvaluateCVInto(t, valid, value);
  return new (std::nothrow) ZqControlVertex(value);
}

void KxNonDependentCV::EvaluateCVInto(int t, Interval& valid, ZqControlVertex& out) {
  // This refreshes m_value itself, so evaluating at t also changes the stored local value that
  // StoredCV, Save and later edits see.
  ReadControllers(t, m_value, valid, true);
  TqGePoint3d p(m_value.x, m_value.y, m_value.z);
  if (m_transform != nullptr) {
    // The transform reports into an interval of its own, which is then intersected with valid. It
    // can narrow what the controllers left but never widen it.
    Interval own = InfiniteTimeInterval;
    p = Placed(m_transform->GetTransform(t, own), m_value.x, m_value.y, m_value.z);
    valid &= own;
  }
  // The transform moves only the position; the weight goes out as the controllers gave it.
  out = ZqControlVertex(p.x, p.y, p.z, m_value.weight);
}

Kx::Status KxNonDependentCV::CreateControllers() {
  // Existing controllers hold the animation; replacing them would lose it.
  if (m_pointController != nullptr && m_weightController != nullptr) return Kx::Success;
  // Both missing is the usual case and makes the pair in one step. The code after it deals with a
  // vertex that has just one of them.
  if (m_pointController == nullptr && m_weightController == nullptr) {
    MakeSeededControllers(m_value, false);
    return Kx::Success;
  }
  // Only one of the pair: the missing one is made, seeded with the stored value.
  if (m_weightController == nullptr) {
    if (Control* weight = NewDefaultFloatController()) {
      float w = static_cast<float>(m_value.weight);
      weight->StoreValue(0, &w, 1, ValueMethodAbsolute);
      // The weight controller is not announced to the master control, which follows only the point
      // controller.
      ReplaceReferenceAndNotify(1, weight);
    }
  } else if (Control* point = NewDefaultPoint3Controller()) {
    Point3 p(m_value.x, m_value.y, m_value.z);
    point->StoreValue(0, &p, 1, ValueMethodAbsolute);
    ReplaceReferenceAndNotify(0, point);
    if (KxMasterControl* master = MasterControl()) master->UpdateCVController(this, point);
  }
  return Kx::Success;
}

void KxNonDependentCV::EvaluateControllers(int t) {
  // Only the values are wanted here, so the validity that ReadControllers narrows is thrown away.
  Interval ignored = InfiniteTimeInterval;
  ReadControllers(t, m_value, ignored, false);
}

Interval KxNonDependentCV::ValidityInterval(int t) { return ControllerValidity(t, m_value); }

Kx::Status KxNonDependentCV::RemoveAnimation(int t) { return DropControllers(t, m_value); }

void KxNonDependentCV::RescaleWorldUnits(float f) { RescaleLocalValue(f, m_value); }

// --- Placement ---------------------------------------------------------------------------------------

Kx::Status KxNonDependentCV::SetTransform(int t, const SetXFormPacket& packet) {
  if (m_transform != nullptr) m_transform->SetTransform(t, packet);
  return Kx::Success;
}

TqGeMatrix3d KxNonDependentCV::GetTransform(int t, Interval& valid) {
  // Without a transform the default matrix, the identity, is returned and valid is not narrowed.
  return m_transform != nullptr ? m_transform->GetTransform(t, valid) : TqGeMatrix3d();
}

void KxNonDependentCV::RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) {
  if (m_transform != nullptr) {
    m_transform->RebaseParentFrame(oldParent, newParent);
    return;
  }
  // Read as every other object reads the pair: local' = newParent^-1 * oldParent * local.
  if (m_pointController != nullptr) {
    // With a point controller the keys are re-expressed and m_value is left alone; the next read
    // of the controllers brings it up to date.
    m_pointController->ReparentValue(0, KxTransform::OvrexMat(oldParent), KxTransform::OvrexMat(newParent),
                                     Matrix3::Identity());
  } else if (!newParent.isSingular()) {
    // The point goes through the old parent to world space and back through the new one. With
    // oldParent moving x by 5 and newParent by 2, a local x of 1 is 6 in the world and becomes 4.
    // A singular newParent leaves the position as it is.
    const TqGePoint3d p = Placed(newParent.inverse() * oldParent, m_value.x, m_value.y, m_value.z);
    m_value.x = p.x;
    m_value.y = p.y;
    m_value.z = p.z;
  }
  Invalidate(1);
}

void KxNonDependentCV::CopyFromLite(KxNonDependentCVLite& lite) {
  // This vertex's own controllers go first, so a slot stays empty when the light vertex has no
  // controller for it or the cloning gives nothing.
  DeleteReference(0);
  DeleteReference(1);
  if (lite.PointController() != nullptr) {
    if (ReferenceTarget* clone = CloneRefHierarchy(lite.PointController()))
      ReplaceReferenceAndNotify(0, clone);
  }
  // The master control follows, also when the dropped controller has no successor.
  if (KxMasterControl* master = MasterControl()) master->UpdateCVController(this, m_pointController);
  if (lite.WeightController() != nullptr) {
    if (ReferenceTarget* clone = CloneRefHierarchy(lite.WeightController()))
      ReplaceReferenceAndNotify(1, clone);
  }
  ReferenceTarget* ownerId = lite.OwnerId(0);
  if (ownerId != nullptr) AddOwner(ownerId);
  // The owner's placement, so the same local position means the same place.
  KxObject* owner = OwnerObject(ownerId);
  // Only these three owner kinds are asked for a placement; with another owner, or none, this
  // vertex keeps its own transform as it is.
  const bool placed =
      owner != nullptr && (owner->Type() == Kx::KxWholeCVCurveType ||
                           owner->Type() == Kx::KxTrimmedCVCurveType || owner->Type() == Kx::KxCVSurfaceType);
  auto* grid = placed ? dynamic_cast<KxCVGridOwner*>(owner) : nullptr;
  auto* from = grid != nullptr ? dynamic_cast<KxTransform*>(OwnerObject(grid->GetTransformId())) : nullptr;
  // The values are copied into this vertex's own transform instead of sharing the owner's, so
  // moving the vertex later does not move the owner. The last test avoids copying a transform onto
  // itself.
  if (from != nullptr && m_transform != nullptr && from != m_transform) m_transform->CopyTransformFrom(*from);
  // Assigned directly because the stored position is already local; SetCV would take it for a
  // world point and convert it through the transform just copied.
  const ZqControlVertex stored = lite.StoredCV();
  m_value = LocalValue{stored.x, stored.y, stored.z, stored.w};
}

// --- Owners ------------------------------------------------------------------------------------------

void KxNonDependentCV::AddOwner(ReferenceTarget* owner) {
  HoldForUndo(0, 0);
  m_owners.Add(owner);
  InvalidateForEdit(Kx::EditDisplay);
}

void KxNonDependentCV::RemoveOwner(ReferenceTarget* owner) {
  HoldForUndo(0, 0);
  m_owners.Remove(owner);
  // Recomputed after the removal, because the flag has to describe the owners that remain.
  BitFlags().SetBit(KxBitFlags::kFused, IsShared() != 0);
  InvalidateForEdit(Kx::EditDisplay);
}

ReferenceTarget* KxNonDependentCV::OwnerId(int i) const {
  // Negative indices are caught here; an index past the end is left to the set.
  return i >= 0 ? m_owners.GetIdByIndex(i) : nullptr;
}

void KxNonDependentCV::SetAutoCreated(KxObject* creator) {
  BitFlags().SetBit(KxBitFlags::kAutoCreated, TRUE);
  // Added straight to the set, since AddOwner would also record undo and invalidate.
  if (creator != nullptr) m_owners.Add(creator->ObjectId());
}

int KxNonDependentCV::RemapReferences(KxIdToIdMap& map, BOOL notify) {
  // This has to run first: it puts the cloned controllers into the slots, and the master control
  // below is handed the one from slot 0.
  KxReferenceable::RemapReferences(map, notify);
  // The master control took the source's point controller when the copy was registered; it serves
  // the copy's own (cloned) one. Without a controller it has none to replace.
  if (notify && m_pointController != nullptr) {
    if (KxMasterControl* master = MasterControl()) master->UpdateCVController(this, m_pointController);
  }
  // Collected in a new set, so the indices of m_owners do not shift during the loop.
  KxObjectIdSet mapped;
  for (int i = 0; i < m_owners.Count(); ++i) {
    ReferenceTarget* to = nullptr;
    if (map.Map(m_owners.GetIdByIndex(i), to) == Kx::Success && to != nullptr) {
      mapped.Add(to);
    } else {
      // A copy that loses an owner counts as auto-created. With owners A and B and only A copied,
      // the copy ends up owned by A's copy alone and has the flag set.
      BitFlags().SetBit(KxBitFlags::kAutoCreated, TRUE);
    }
  }
  m_owners = mapped;
  return 1;
}

// Returns the count from before the clean-up, so a caller can compare it with OwnerCount. Three
// entries of which one is null give 3, while two remain.
int KxNonDependentCV::DropMissingOwners() {
  const int saved = m_owners.Count();
  KxObjectIdSet kept;
  for (int i = 0; i < saved; ++i) {
    if (ReferenceTarget* id = m_owners.GetIdByIndex(i)) kept.Add(id);
  }
  if (kept.Count() != saved) m_owners = kept;
  return saved;
}

// --- References --------------------------------------------------------------------------------------

ReferenceTarget* KxNonDependentCV::ReferenceSlotTarget(int i) {
  switch (i) {
    case 0:
      return m_pointController;
    case 1:
      return m_weightController;
    case 2:
      return m_transform;
    default:
      return nullptr;
  }
}

void KxNonDependentCV::AssignReferenceSlot(int i, ReferenceTarget* target) {
  // Anything of the wrong kind (from a damaged file) leaves the slot empty.
  if (i == 0) m_pointController = ControlOfKind(target, kPoint3ControlSuperClass);
  if (i == 1) m_weightController = ControlOfKind(target, kFloatControlSuperClass);
  if (i == 2) m_transform = dynamic_cast<KxTransform*>(target);
}

HostClassId KxNonDependentCV::ClassID() { return KxClassIdOf(Kx::KxNonDependentCVType); }

WStr KxNonDependentCV::ClassName() { return WStr(L"KxNonDependentCV"); }

// --- Persistence -------------------------------------------------------------------------------------

IOResult KxNonDependentCV::Save(ISave* isave) {
  IOResult r = KxCV::Save(isave);
  if (r != IOResultOk) return r;
  isave->StartChunk(kKxFreeCVChunk);
  isave->StartChunk(kKxFreeCVValueChunk);
  r = KxWriteRaws(isave, m_value.x, m_value.y, m_value.z, m_value.weight);
  // Finished even after a failed write, so that the chunks stay balanced; r keeps the first error,
  // and the owner set is then not written.
  isave->FinishChunk();
  if (r == IOResultOk) r = m_owners.Save(isave);
  isave->FinishChunk();
  return r;
}

IOResult KxNonDependentCV::LoadValueChunk(ILoad* iload, bool& haveValue) {
  // Read into a local value first, so a short or unusable chunk leaves m_value untouched.
  LocalValue read;
  IOResult r = KxReadRaws(iload, read.x, read.y, read.z, read.weight);
  if (r != IOResultOk || !IsStorableValue(read)) return IOResultError;
  m_value = read;
  haveValue = true;
  return IOResultOk;
}

IOResult KxNonDependentCV::Load(ILoad* iload) {
  IOResult r = KxCV::Load(iload);
  if (r != IOResultOk) return r;
  bool haveValue = false;
  for (;;) {
    r = iload->EnterChunk();
    if (r == IOResultEnd) break;
    if (r != IOResultOk) return r;
    if (iload->EnteredChunkId() == kKxFreeCVChunk) {
      for (;;) {
        // The id is looked at before entering, because the owner set opens its own chunk and must
        // find it unentered. Zero means nothing is left inside this chunk.
        const unsigned short id = iload->UpcomingChunkId();
        if (id == 0) break;
        if (id == kKxIdListChunk || id == kKxIdListOlderChunk) {
          r = m_owners.Load(iload);
        } else {
          r = iload->EnterChunk();
          if (r != IOResultOk) return r;
          // A chunk with an unknown id is entered and left without reading, which skips it. The
          // chunk is left before a read error is returned.
          const IOResult read = id == kKxFreeCVValueChunk ? LoadValueChunk(iload, haveValue) : IOResultOk;
          r = iload->LeaveChunk();
          if (read != IOResultOk) return read;
        }
        if (r != IOResultOk) return r;
      }
    }
    r = iload->LeaveChunk();
    if (r != IOResultOk) return r;
  }
  // The value chunk is required, while a missing owner set just leaves the owners as they were.
  return haveValue ? IOResultOk : IOResultError;
}

// The snapshot has no chunk of its own around the four numbers, so LoadState must read in exactly
// this order: base state, x, y, z, weight, owners.
IOResult KxNonDependentCV::SaveState(ISave* isave, BOOL callBase) {
  IOResult r = KxCV::SaveState(isave, callBase);
  if (r != IOResultOk) return r;
  r = KxWriteRaws(isave, m_value.x, m_value.y, m_value.z, m_value.weight);
  if (r == IOResultOk) r = m_owners.Save(isave);
  return r;
}

IOResult KxNonDependentCV::LoadState(ILoad* iload, BOOL callBase) {
  IOResult r = KxCV::LoadState(iload, callBase);
  if (r != IOResultOk) return r;
  LocalValue read;
  r = KxReadRaws(iload, read.x, read.y, read.z, read.weight);
  if (r != IOResultOk) return r;
  // Tested before the assignment, so a bad snapshot does not replace the current value, though the
  // base state has been restored by then.
  if (!IsStorableValue(read)) return IOResultError;
  m_value = read;
  return m_owners.Load(iload);
}
