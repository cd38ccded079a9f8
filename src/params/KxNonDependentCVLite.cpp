// KxNonDependentCVLite: construction, setting and evaluating in the owner's frame, the owner of one,
// controllers, unit rescaling, chunks and undo snapshot.
#include "params/KxNonDependentCVLite.h"

#include <cstring>
#include <new>

#include "core/KxClassIds.h"
#include "core/KxIdToIdMap.h"
#include "core/KxMasterControl.h"
#include "core/KxModel.h"
#include "core/KxValueIo.h"
#include "core/KxValueLimits.h"
#include "host/AnimateMode.h"
#include "host/ByteOrder.h"
#include "host/ClassRegistry.h"
#include "host/Control.h"
#include "host/Streams.h"

namespace {

ReferenceTarget* MakeLoadingLiteCV() { return new KxNonDependentCVLite(); }

struct LiteCVClassRegistration {
  LiteCVClassRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxNonDependentCVLiteType), kKxSuperClassId, &MakeLoadingLiteCV);
  }
};
const LiteCVClassRegistration g_liteCVClassRegistration;

}  // namespace

KxNonDependentCVLite::KxNonDependentCVLite() = default;

KxNonDependentCVLite::KxNonDependentCVLite(KxModel* model, const ZqControlVertex& cv)
    : KxNonDependentCVLite(model, nullptr, cv) {}

KxNonDependentCVLite::KxNonDependentCVLite(KxModel* model, KxObject* owner, const ZqControlVertex& cv)
    : KxCV(model, Kx::KxNonDependentCVLiteType) {
  m_owner = owner != nullptr ? owner->ObjectId() : nullptr;
  KxNonDependentCVLite::SetCV(0, cv);
}

KxNonDependentCVLite::KxNonDependentCVLite(const KxNonDependentCVLite& other)
    : KxCV(other), m_owner(other.m_owner), m_value(other.m_value) {
  const bool shallow = other.Model() != nullptr && other.Model()->IsShallowCopy();
  m_pointController = shallow ? nullptr : other.m_pointController;
  m_weightController = shallow ? nullptr : other.m_weightController;
}

KxNonDependentCVLite::~KxNonDependentCVLite() = default;

KxRuntimeTypeable* KxNonDependentCVLite::Copy() const { return new KxNonDependentCVLite(*this); }

// --- Values ------------------------------------------------------------------------------------------

TqGeMatrix3d KxNonDependentCVLite::OwnerFrame(int t, Interval& valid) {
  KxObject* owner = Creator();
  return owner != nullptr ? owner->GetTransform(t, valid) : TqGeMatrix3d();
}

Kx::Status KxNonDependentCVLite::SetCV(int t, ZqControlVertex cv) {
  TqGePoint3d p(cv.x, cv.y, cv.z);
  if (!KxUsablePoint(p) || !KxUsableWeight(cv.w)) return Kx::Failure;
  Interval ignored = InfiniteTimeInterval;
  const TqGeMatrix3d frame = OwnerFrame(t, ignored);
  // Most owners sit at the identity: nothing to undo then.
  if (!frame.isIdentity() && !frame.isSingular()) p.transformBy(frame.inverse());
  if (!KxUsableAnimatablePoint(p)) return Kx::Failure;
  LocalValue given{p.x, p.y, p.z, cv.w >= kKxMinCVWeight ? cv.w : kKxMinCVWeight};
  HoldForUndo(0, 0);
  if (AreWeKeying(t) && m_pointController == nullptr && m_weightController == nullptr) {
    MakeSeededControllers(m_value, true);
  }
  StoreValue(t, m_value, given);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

ZqControlVertex* KxNonDependentCVLite::EvaluateCV(int t, Interval& valid) {
  ReadControllers(t, m_value, valid, true);
  Interval own = InfiniteTimeInterval;
  TqGePoint3d p(m_value.x, m_value.y, m_value.z);
  p.transformBy(OwnerFrame(t, own));
  valid &= own;
  return new (std::nothrow) ZqControlVertex(p.x, p.y, p.z, m_value.weight);
}

Kx::Status KxNonDependentCVLite::CreateControllers() {
  // Existing controllers hold the animation; replacing them would lose it.
  if (m_pointController == nullptr && m_weightController == nullptr) MakeSeededControllers(m_value, false);
  return Kx::Success;
}

void KxNonDependentCVLite::EvaluateControllers(int t) {
  Interval ignored = InfiniteTimeInterval;
  ReadControllers(t, m_value, ignored, false);
}

Interval KxNonDependentCVLite::ValidityInterval(int t) { return ControllerValidity(t, m_value); }

Kx::Status KxNonDependentCVLite::RemoveAnimation(int t) { return DropControllers(t, m_value); }

void KxNonDependentCVLite::RescaleWorldUnits(float f) { RescaleLocalValue(f, m_value); }

void KxNonDependentCVLite::RebaseParentFrame(const TqGeMatrix3d&, const TqGeMatrix3d&) { Invalidate(1); }

// --- Owner -------------------------------------------------------------------------------------------

void KxNonDependentCVLite::AddOwner(ReferenceTarget* owner) {
  if (m_owner != nullptr || owner == nullptr) return;
  KxObject* object = OwnerObject(owner);
  if (object != nullptr) m_owner = object->ObjectId();
}

void KxNonDependentCVLite::RemoveOwner(ReferenceTarget* owner) {
  // Another object's id leaves the vertex in its owner's frame: detaching would make it jump.
  if (owner == nullptr || owner != m_owner) return;
  HoldForUndo(0, 0);
  m_owner = nullptr;
  InvalidateForEdit(Kx::EditDisplay);
}

int KxNonDependentCVLite::RemapReferences(KxIdToIdMap& map, BOOL notify) {
  KxReferenceable::RemapReferences(map, notify);
  // The master control took the source's point controller when the copy was registered; it serves
  // the copy's own (cloned) one. Without a controller it has none to replace.
  if (notify && m_pointController != nullptr) {
    if (KxMasterControl* master = MasterControl()) master->UpdateCVController(this, m_pointController);
  }
  // The owner's copy is taken as the map gives it, as for any other reference: the id is only ever
  // dereferenced through the model's index (OwnerObject), and looking it up here for every vertex of
  // a large copy would cost a scattered index probe each.
  ReferenceTarget* to = nullptr;
  if (m_owner != nullptr && map.Map(m_owner, to) == Kx::Success && to != nullptr) m_owner = to;
  return 1;
}

int KxNonDependentCVLite::DropMissingOwners() {
  const int saved = m_ownerSaved ? 1 : 0;
  m_ownerSaved = false;
  return saved;
}

// --- References --------------------------------------------------------------------------------------

ReferenceTarget* KxNonDependentCVLite::ReferenceSlotTarget(int i) {
  if (i == 0) return m_pointController;
  if (i == 1) return m_weightController;
  return nullptr;
}

void KxNonDependentCVLite::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i == 0) m_pointController = ControlOfKind(target, kPoint3ControlSuperClass);
  if (i == 1) m_weightController = ControlOfKind(target, kFloatControlSuperClass);
}

HostClassId KxNonDependentCVLite::ClassID() { return KxClassIdOf(Kx::KxNonDependentCVLiteType); }

WStr KxNonDependentCVLite::ClassName() { return WStr(L"KxNonDependentCVLite"); }

// --- Persistence -------------------------------------------------------------------------------------

IOResult KxNonDependentCVLite::Save(ISave* isave) {
  IOResult r = KxCV::Save(isave);
  if (r != IOResultOk) return r;
  isave->StartChunk(kKxLiteCVChunk);
  // The owner's id and the four values as KxWriteInt32 and KxWriteRaws write them, in one write.
  const double values[4] = {m_value.x, m_value.y, m_value.z, m_value.weight};
  unsigned char bytes[4 + sizeof values];
  PutI32LE(bytes, isave->ReferenceIdOf(m_owner));
  std::memcpy(bytes + 4, values, sizeof values);
  r = isave->WriteBytes(bytes, sizeof bytes, nullptr);
  isave->FinishChunk();
  return r;
}

IOResult KxNonDependentCVLite::Load(ILoad* iload) {
  IOResult r = KxCV::Load(iload);
  if (r != IOResultOk) return r;
  bool haveValue = false;
  for (;;) {
    r = iload->EnterChunk();
    if (r == IOResultEnd) break;
    if (r != IOResultOk) return r;
    IOResult read = IOResultOk;
    if (!haveValue && iload->EnteredChunkId() == kKxLiteCVChunk) {
      // The owner's id and the four values, as Save writes them, in one read.
      unsigned char bytes[4 + 4 * sizeof(double)];
      read = iload->ReadBytes(bytes, sizeof bytes, nullptr);
      const int32_t ownerRef = GetI32LE(bytes);
      double values[4];
      std::memcpy(values, bytes + 4, sizeof values);
      LocalValue value;
      value.x = values[0];
      value.y = values[1];
      value.z = values[2];
      value.weight = values[3];
      if (read == IOResultOk && IsStorableValue(value)) {
        m_value = value;
        m_owner = nullptr;
        m_ownerSaved = ownerRef != -1;
        iload->RequestPointerFixup(ownerRef, reinterpret_cast<void**>(&m_owner));
        haveValue = true;
      } else {
        read = IOResultError;
      }
    }
    r = iload->LeaveChunk();
    if (read != IOResultOk) return read;
    if (r != IOResultOk) return r;
  }
  return haveValue ? IOResultOk : IOResultError;
}

IOResult KxNonDependentCVLite::SaveState(ISave* isave, BOOL callBase) {
  IOResult r = KxCV::SaveState(isave, callBase);
  if (r != IOResultOk) return r;
  // The owner's full-width id: snapshots never leave the process.
  r = KxWriteRaws(isave, m_owner, m_value.x, m_value.y, m_value.z, m_value.weight);
  return r;
}

IOResult KxNonDependentCVLite::LoadState(ILoad* iload, BOOL callBase) {
  IOResult r = KxCV::LoadState(iload, callBase);
  if (r != IOResultOk) return r;
  ReferenceTarget* owner = nullptr;
  LocalValue read;
  r = KxReadRaws(iload, owner, read.x, read.y, read.z, read.weight);
  if (r != IOResultOk) return r;
  if (!IsStorableValue(read)) return IOResultError;
  m_owner = owner;
  m_value = read;
  return IOResultOk;
}
