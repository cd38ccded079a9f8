// KxRay: construction with its own transform, the placed ray, forwarding to the transform, chunks.
#include "params/KxRay.h"

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "params/KxTransform.h"
#include "ui/KxUIRay.h"

namespace {

constexpr int kTransformStringId = 16;

ReferenceTarget* MakeLoadingRay() { return new KxRay(); }

// The constructor ties the class id to MakeLoadingRay. The namespace-scope object below runs it
// during static initialisation, so the host can make an empty ray that Load then fills.
struct RayClassRegistration {
  RayClassRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxRayType), kKxSuperClassId, &MakeLoadingRay);
  }
};
const RayClassRegistration g_rayClassRegistration;

}  // namespace

KxRay::KxRay() = default;

KxRay::KxRay(KxModel* model, const wchar_t* name, const TqGeRay3d& ray, const SetXFormPacket& packet,
             const TqGeMatrix3d&)
    : KxNamedObject(model, Kx::KxRayType, name) {
  SetAutoCreated(1);
  const wchar_t* transformName = GetString(kTransformStringId);
  KxTransform* transform =
      new KxTransform(model, transformName != nullptr ? transformName : L"Transform", packet);
  ReplaceReferenceAndNotify(0, transform);
  m_ray = ray;
}

KxRay::KxRay(const KxRay& other) : KxNamedObject(other), m_ray(other.m_ray), m_transform(other.m_transform) {}

KxRay& KxRay::operator=(const KxRay& other) {
  if (this == &other) return *this;
  AssignFrom(other, TRUE);
  m_ray = other.m_ray;
  m_transform = other.m_transform;
  return *this;
}

KxRay::~KxRay() = default;

// Moves a copy, so m_ray stays in its own frame. The transform's validity is gathered in a
// separate interval that starts infinite: the ray records that one as its own, while the caller's
// valid, perhaps already narrower from other inputs, is only intersected with it.
TqGeRay3d KxRay::GetRay(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  TqGeRay3d placed = m_ray;
  if (m_transform != nullptr) placed.transformBy(m_transform->GetTransform(t, own));
  SetValidity(own);
  valid &= own;
  return placed;
}

// Only the base point is a position, so only it is multiplied: with f = 2, (1, 2, 3) becomes (2,
// 4, 6) and the direction stays as it is.
void KxRay::RescaleWorldUnits(float f) {
  const TqGePoint3d& base = m_ray.pointOnLine();
  m_ray.set(TqGePoint3d(base.x * f, base.y * f, base.z * f), m_ray.direction());
  Invalidate(1);
  if (m_transform != nullptr) m_transform->RescaleWorldUnits(f);
}

Kx::Status KxRay::SetTransform(int t, const SetXFormPacket& packet) {
  // Undo is recorded before the transform changes. Without a transform the packet is dropped and
  // the result is still Success.
  HoldForUndo(0, 0);
  if (m_transform != nullptr) m_transform->SetTransform(t, packet);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// Without a transform the identity holds at all times, so valid is left as it came.
TqGeMatrix3d KxRay::GetTransform(int t, Interval& valid) {
  if (m_transform == nullptr) return TqGeMatrix3d();
  return m_transform->GetTransform(t, valid);
}

void KxRay::RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) {
  if (m_transform != nullptr) m_transform->RebaseParentFrame(oldParent, newParent);
}

ReferenceTarget* KxRay::GetTransformId() const { return m_transform; }

KxRuntimeTypeable* KxRay::Copy() const { return new KxRay(*this); }

KxUIObject* KxRay::UIObject(int) { return CachedUIObject<KxUIRay>(this); }

ReferenceTarget* KxRay::ReferenceSlotTarget(int i) { return i == 0 ? m_transform : nullptr; }

void KxRay::AssignReferenceSlot(int i, ReferenceTarget* target) {
  // Anything but a transform (from a damaged file) leaves the ray unplaced.
  if (i == 0) m_transform = dynamic_cast<KxTransform*>(target);
}

HostClassId KxRay::ClassID() { return KxClassIdOf(Kx::KxRayType); }

uint32_t KxRay::SuperClassID() { return kKxSuperClassId; }

WStr KxRay::ClassName() { return WStr(L"KxRay"); }

IOResult KxRay::Save(ISave* isave) {
  const IOResult result = KxNamedObject::Save(isave);
  if (result != IOResultOk) return result;
  const TqGePoint3d& p = m_ray.pointOnLine();
  const TqGeVector3d& d = m_ray.direction();
  const double values[6] = {p.x, p.y, p.z, d.x, d.y, d.z};
  isave->StartChunk(kKxRayChunk);
  // The write's result is held until the chunk is closed, so a failed write still leaves
  // StartChunk and FinishChunk paired.
  const IOResult written = isave->WriteBytes(values, sizeof(values), nullptr);
  isave->FinishChunk();
  return written;
}

IOResult KxRay::Load(ILoad* iload) {
  IOResult result = KxNamedObject::Load(iload);
  if (result != IOResultOk) return result;
  for (;;) {
    result = iload->EnterChunk();
    // Running out of chunks is the normal end of the loop and counts as success; any other failure
    // to enter one goes to the caller.
    if (result == IOResultEnd) return IOResultOk;
    if (result != IOResultOk) return result;
    if (iload->EnteredChunkId() == kKxRayChunk) {
      double v[6] = {};
      result = iload->ReadBytes(v, sizeof(v), nullptr);
      // A short read leaves m_ray as it was. The chunk is still left below before the error is
      // returned.
      if (result == IOResultOk) m_ray.set(TqGePoint3d(v[0], v[1], v[2]), TqGeVector3d(v[3], v[4], v[5]));
    }
    const IOResult left = iload->LeaveChunk();
    if (result != IOResultOk) return IOResultError;
    if (left != IOResultOk) return left;
  }
}
