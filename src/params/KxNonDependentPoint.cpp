// KxNonDependentPoint: placing and evaluating through the own transform, the controller made by the
// first animated edit, re-parenting, unit rescaling, the relayed point message, chunks and snapshot.
#include "params/KxNonDependentPoint.h"

#include <new>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxModel.h"
#include "core/KxValueIo.h"
#include "core/KxValueLimits.h"
#include "host/AnimateMode.h"
#include "host/ClassRegistry.h"
#include "host/Control.h"
#include "host/Hold.h"
#include "host/Matrix3.h"
#include "host/Point3.h"
#include "host/SetXFormPacket.h"
#include "host/Streams.h"
#include "params/KxTransform.h"

namespace {

constexpr int kTransformStringId = 16;
constexpr int kPointStringId = 19;

ReferenceTarget* MakeLoadingFreePoint() { return new KxNonDependentPoint(); }

// The namespace-scope instance below runs this constructor during static initialization, so the
// class id is tied to MakeLoadingFreePoint without any explicit call. The factory uses the default
// constructor, and Load fills the object afterwards.
struct FreePointClassRegistration {
  FreePointClassRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxNonDependentPointType), kKxSuperClassId, &MakeLoadingFreePoint);
  }
};
const FreePointClassRegistration g_freePointClassRegistration;

// A source without a model counts as a full copy, so its controller pointer is taken over.
bool IsShallowCopyOf(const KxObject& other) {
  return other.Model() != nullptr && other.Model()->IsShallowCopy();
}

}  // namespace

KxNonDependentPoint::KxNonDependentPoint() = default;

KxNonDependentPoint::KxNonDependentPoint(KxModel* model, const TqGePoint3d& p)
    : KxPoint(model, Kx::KxNonDependentPointType) {
  const wchar_t* text = GetString(kTransformStringId);
  auto* transform = new KxTransform(model, text != nullptr ? text : L"Transform", MakeIdentityPacket());
  // The transform has to be in slot 1 before SetPoint runs, because SetPoint converts p into the
  // transform's frame.
  if (transform != nullptr) ReplaceReferenceAndNotify(1, transform);
  // Time 0 keeps SetPoint from making a controller, even in animate mode. If p is refused, the
  // stored position stays at 0, 0, 0.
  KxNonDependentPoint::SetPoint(0, p);
}

KxNonDependentPoint::KxNonDependentPoint(const KxNonDependentPoint& other)
    : KxPoint(other), m_x(other.m_x), m_y(other.m_y), m_z(other.m_z), m_transform(other.m_transform) {
  m_controller = IsShallowCopyOf(other) ? nullptr : other.m_controller;
}

KxNonDependentPoint& KxNonDependentPoint::operator=(const KxNonDependentPoint& other) {
  if (this == &other) return *this;
  AssignFrom(other, TRUE);
  m_x = other.m_x;
  m_y = other.m_y;
  m_z = other.m_z;
  m_transform = other.m_transform;
  m_controller = IsShallowCopyOf(other) ? nullptr : other.m_controller;
  return *this;
}

KxNonDependentPoint::~KxNonDependentPoint() = default;

KxRuntimeTypeable* KxNonDependentPoint::Copy() const { return new KxNonDependentPoint(*this); }

// --- Position ----------------------------------------------------------------------------------------

void KxNonDependentPoint::MakeSeededController() {
  // The seed key is written while the hold is suspended; Resume comes before the slot change so
  // that only that change is recorded. Resume also runs when no controller could be made, which
  // keeps the pair balanced.
  theHold.Suspend();
  Control* controller = NewDefaultPoint3Controller();
  if (controller != nullptr) {
    Point3 old(m_x, m_y, m_z);
    controller->StoreValue(0, &old, 1, ValueMethodAbsolute);
  }
  theHold.Resume();
  if (controller != nullptr) ReplaceReferenceAndNotify(0, controller);
}

// Both range checks come before HoldForUndo, so a refused point changes nothing. The second is
// needed because the inverse transform can turn a usable world point into an unusable local one.
// With a transform that moves by 10 in x, a world x of 12 is stored as 2. A singular transform has
// no inverse, so p is then stored as given.
Kx::Status KxNonDependentPoint::SetPoint(int t, TqGePoint3d p) {
  if (!KxUsablePoint(p)) return Kx::Failure;
  if (m_transform != nullptr) {
    Interval ignored = InfiniteTimeInterval;
    const TqGeMatrix3d m = m_transform->GetTransform(t, ignored);
    if (!m.isSingular()) p.transformBy(m.inverse());
  }
  if (!KxUsableAnimatablePoint(p)) return Kx::Failure;
  // The snapshot must hold the old position, so it is taken before the fields are overwritten.
  HoldForUndo(0, 0);
  // The seed is read from the fields, so this must also precede the assignments. With x stored as
  // 0 and an edit to 5 at time 100, the controller gets 0 at time 0 and then 5 at time 100.
  if (t != 0 && m_controller == nullptr && Animating()) MakeSeededController();
  m_x = p.x;
  m_y = p.y;
  m_z = p.z;
  if (m_controller != nullptr) {
    Point3 value(m_x, m_y, m_z);
    m_controller->StoreValue(t, &value, 1, ValueMethodAbsolute);
  }
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// Unlike ComputePoint, this overwrites the stored position, which comes back rounded to the three
// floats of Point3.
void KxNonDependentPoint::ReadController(int t, Interval& valid) {
  if (m_controller == nullptr) return;
  Point3 value(m_x, m_y, m_z);
  m_controller->EvalValue(t, &value, valid, ValueMethodAbsolute);
  m_x = value.x;
  m_y = value.y;
  m_z = value.z;
}

// The stored position is left alone: the controller's value goes into a local. The result is a new
// object that the point does not keep, or null when allocation fails. If the controller's value
// holds over 0 to 100 and the transform's over 50 to 200, valid is narrowed to 50 to 100.
TqGePoint3d* KxNonDependentPoint::ComputePoint(int t, Interval& valid) {
  Interval validity = InfiniteTimeInterval;
  TqGePoint3d p(m_x, m_y, m_z);
  if (m_controller != nullptr) {
    Point3 value(m_x, m_y, m_z);
    m_controller->EvalValue(t, &value, validity, ValueMethodAbsolute);
    p = TqGePoint3d(value.x, value.y, value.z);
  }
  if (m_transform != nullptr) {
    Interval own = InfiniteTimeInterval;
    p.transformBy(m_transform->GetTransform(t, own));
    validity &= own;
  }
  valid &= validity;
  return new (std::nothrow) TqGePoint3d(p);
}

Kx::Status KxNonDependentPoint::CreateControllers() {
  // An existing controller holds the animation; replacing it would lose it.
  if (m_controller == nullptr) MakeSeededController();
  return Kx::Success;
}

Interval KxNonDependentPoint::ValidityInterval(int t) {
  Interval valid = InfiniteTimeInterval;
  if (m_controller != nullptr) {
    // The evaluated value is scratch; only the interval is wanted.
    Point3 value(m_x, m_y, m_z);
    m_controller->EvalValue(t, &value, valid, ValueMethodAbsolute);
  }
  return valid;
}

void KxNonDependentPoint::EvaluateControllers(int t) {
  Interval ignored = InfiniteTimeInterval;
  ReadController(t, ignored);
}

Kx::Status KxNonDependentPoint::RemoveAnimation(int t) {
  if (m_controller != nullptr) {
    HoldForUndo(0, 0);
    // The value at t has to be copied into the fields while the controller is still in its slot;
    // after the deletion it could no longer be read.
    EvaluateControllers(t);
    DeleteReferenceAndNotify(0);
    InvalidateForEdit(Kx::EditGeometry);
  }
  if (m_transform != nullptr) {
    HoldForUndo(0, 0);
    m_transform->RemoveAnimation(t);
    InvalidateForEdit(Kx::EditGeometry);
  }
  return Kx::Success;
}

void KxNonDependentPoint::RescaleWorldUnits(float f) {
  // The fields are scaled even when a controller exists, since they are still what StoredPoint
  // returns and what seeds each evaluation.
  m_x *= f;
  m_y *= f;
  m_z *= f;
  Invalidate(1);
  if (m_controller != nullptr) m_controller->RescaleWorldUnits(f);
}

void KxNonDependentPoint::RelayPointNotify(void* payload) { NotifyRelayPoint(payload); }

// --- Placement ---------------------------------------------------------------------------------------

ReferenceTarget* KxNonDependentPoint::GetTransformId() const { return m_transform; }

Kx::Status KxNonDependentPoint::SetTransform(int t, const SetXFormPacket& packet) {
  // Only the transform moves; the local position and its keys stay as they are. The transform's
  // own result is not passed on.
  if (m_transform != nullptr) m_transform->SetTransform(t, packet);
  return Kx::Success;
}

TqGeMatrix3d KxNonDependentPoint::GetTransform(int t, Interval& valid) {
  return m_transform != nullptr ? m_transform->GetTransform(t, valid) : TqGeMatrix3d();
}

void KxNonDependentPoint::RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) {
  if (m_transform != nullptr) {
    m_transform->RebaseParentFrame(oldParent, newParent);
    return;
  }
  // Read as every other object reads the pair: local' = newParent^-1 * oldParent * local.
  if (m_controller != nullptr) {
    m_controller->ReparentValue(0, KxTransform::OvrexMat(oldParent), KxTransform::OvrexMat(newParent),
                                Matrix3::Identity());
  } else if (!newParent.isSingular()) {
    TqGePoint3d p(m_x, m_y, m_z);
    // The product applies oldParent first, then the inverse of newParent, which keeps the world
    // position. With parents that move x by 10 and then by 4, a local x of 1 lies at 11 and
    // becomes 7.
    p.transformBy(newParent.inverse() * oldParent);
    m_x = p.x;
    m_y = p.y;
    m_z = p.z;
  }
  Invalidate(1);
}

// --- References --------------------------------------------------------------------------------------

ReferenceTarget* KxNonDependentPoint::ReferenceSlotTarget(int i) {
  // These slot numbers must agree with AssignReferenceSlot and with the literal 0 and 1 passed to
  // the replace and delete calls.
  if (i == 0) return m_controller;
  if (i == 1) return m_transform;
  return nullptr;
}

void KxNonDependentPoint::AssignReferenceSlot(int i, ReferenceTarget* target) {
  // Anything of the wrong kind (from a damaged file) leaves the slot empty.
  if (i == 0) m_controller = ControlOfKind(target, kPoint3ControlSuperClass);
  if (i == 1) m_transform = dynamic_cast<KxTransform*>(target);
}

WStr KxNonDependentPoint::ControllerSubAnimName(int i) {
  if (i != 0) return WStr(L" ");
  const wchar_t* text = GetString(kPointStringId);
  return WStr(text != nullptr ? text : L"Point");
}

BOOL KxNonDependentPoint::ShowAsSubAnim() {
  if (m_controller != nullptr) return TRUE;
  return m_transform != nullptr && m_transform->IsAnimated() ? TRUE : FALSE;
}

HostClassId KxNonDependentPoint::ClassID() { return KxClassIdOf(Kx::KxNonDependentPointType); }

WStr KxNonDependentPoint::ClassName() { return WStr(L"KxNonDependentPoint"); }

// --- Persistence -------------------------------------------------------------------------------------

IOResult KxNonDependentPoint::Save(ISave* isave) {
  IOResult r = KxPoint::Save(isave);
  if (r != IOResultOk) return r;
  isave->StartChunk(kKxFreePointChunk);
  r = KxWriteRaws(isave, m_x, m_y, m_z);
  // The chunk is closed even after a failed write, and the write's result is what the caller gets.
  isave->FinishChunk();
  return r;
}

IOResult KxNonDependentPoint::Load(ILoad* iload) {
  IOResult r = KxPoint::Load(iload);
  if (r != IOResultOk) return r;
  bool haveValue = false;
  for (;;) {
    r = iload->EnterChunk();
    if (r == IOResultEnd) break;
    if (r != IOResultOk) return r;
    const unsigned short id = iload->EnteredChunkId();
    IOResult read = IOResultOk;
    // Both ids carry the same three doubles. The first chunk read successfully wins; later ones,
    // like unknown ids, are left unread.
    if (!haveValue && (id == kKxFreePointChunk || id == kKxFreePointOlderChunk)) {
      double x = 0.0;
      double y = 0.0;
      double z = 0.0;
      read = KxReadRaws(iload, x, y, z);
      // Only what the setters store: a damaged value fails the load.
      if (read == IOResultOk && !KxUsableAnimatablePoint(TqGePoint3d(x, y, z))) read = IOResultError;
      if (read == IOResultOk) {
        m_x = x;
        m_y = y;
        m_z = z;
        haveValue = true;
      }
    }
    // The chunk is left before the read result is looked at, so a failed read still leaves the
    // chunk nesting balanced.
    r = iload->LeaveChunk();
    if (read != IOResultOk) return IOResultError;
    if (r != IOResultOk) return r;
  }
  return haveValue ? IOResultOk : IOResultError;
}

IOResult KxNonDependentPoint::SaveState(ISave* isave, BOOL callBase) {
  IOResult r = KxPoint::SaveState(isave, callBase);
  if (r != IOResultOk) return r;
  // The values carry no tag, so LoadState must read them in this same order, after the base state.
  r = KxWriteRaws(isave, m_x, m_y, m_z);
  return r;
}

IOResult KxNonDependentPoint::LoadState(ILoad* iload, BOOL callBase) {
  IOResult r = KxPoint::LoadState(iload, callBase);
  if (r != IOResultOk) return r;
  // Reading into locals keeps the current position intact when the snapshot is short or holds an
  // unusable value.
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  r = KxReadRaws(iload, x, y, z);
  if (r != IOResultOk) return r;
  if (!KxUsableAnimatablePoint(TqGePoint3d(x, y, z))) return IOResultError;
  m_x = x;
  m_y = y;
  m_z = z;
  return IOResultOk;
}
