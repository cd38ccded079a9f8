// KxMirrorSurface: construction with the auto-created transform and offset, the rebuild that reflects
// a copy of the input in the mirror plane, the axis and offset setters, the placement calls, the plane
// gizmo, references, chunks, snapshot and the class registration.
#include "surfaces/KxMirrorSurface.h"

#include <memory>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "geom/TqGeMatrix3d.h"
#include "geom/TqGePlane.h"
#include "host/ClassRegistry.h"
#include "host/PolyShape.h"
#include "host/SetXFormPacket.h"
#include "host/Streams.h"
#include "kernel/ZqSurface.h"
#include "params/KxReal.h"
#include "params/KxTransform.h"
#include "ui/KxUIMirrorSurface.h"

namespace {

constexpr int kTransformStringId = 16;
constexpr int kOffsetStringId = 26;
// The gizmo's scale per unit of the size the viewport asks for: 0.1 in single precision, as the
// mirror curves draw it.
constexpr double kGizmoScale = static_cast<double>(0.1f);

ReferenceTarget* MakeLoadingMirrorSurface() { return new KxMirrorSurface(); }

struct MirrorSurfaceRegistration {
  MirrorSurfaceRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxMirrorSurfaceType), kKxSuperClassId, &MakeLoadingMirrorSurface);
  }
};
const MirrorSurfaceRegistration g_mirrorSurfaceRegistration;

}  // namespace

KxMirrorSurface::KxMirrorSurface() = default;

KxMirrorSurface::KxMirrorSurface(KxModel* model, KxSurface* input, const SetXFormPacket& packet,
                                 KxMirrorAxis axis, double offset)
    : KxSurface(model, Kx::KxMirrorSurfaceType) {
  const int b = KxSurface::ReferenceSlotCount();
  if (input != nullptr) ReplaceReferenceAndNotify(b, input->ObjectId());
  const wchar_t* transformName = GetString(kTransformStringId);
  ReplaceReferenceAndNotify(
      b + 1, new KxTransform(model, transformName != nullptr ? transformName : L"Transform", packet));
  const wchar_t* offsetName = GetString(kOffsetStringId);
  ReplaceReferenceAndNotify(b + 2,
                            new KxReal(model, offsetName != nullptr ? offsetName : L"Offset", offset, 1));
  m_axis = KxCheckedMirrorAxis(axis);
}

KxMirrorSurface::KxMirrorSurface(const KxMirrorSurface& other)
    : KxSurface(other),
      m_input(other.m_input),
      m_transform(other.m_transform),
      m_axis(other.m_axis),
      m_offset(other.m_offset) {}

KxMirrorSurface& KxMirrorSurface::operator=(const KxMirrorSurface& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  m_input = other.m_input;
  m_transform = other.m_transform;
  m_axis = other.m_axis;
  m_offset = other.m_offset;
  return *this;
}

KxRuntimeTypeable* KxMirrorSurface::Copy() const { return new KxMirrorSurface(*this); }

Kx::Status KxMirrorSurface::SetInputSurface(KxSurface* s) {
  return SetInputReference(KxSurface::ReferenceSlotCount(), s != nullptr ? s->ObjectId() : nullptr);
}

ReferenceTarget* KxMirrorSurface::GetTransformId() {
  return m_transform != nullptr ? m_transform->ObjectId() : nullptr;
}

Kx::Status KxMirrorSurface::SetAxis(KxMirrorAxis axis) {
  // Any other value has no plane normal: the reflection would be degenerate.
  if (!KxIsMirrorAxis(axis)) return Kx::Failure;
  HoldForUndo(0, 0);
  m_axis = axis;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

double KxMirrorSurface::GetOffset(int t) {
  Interval scratch = InfiniteTimeInterval;
  return m_offset != nullptr ? m_offset->GetReal(t, scratch) : 0.0;
}

ReferenceTarget* KxMirrorSurface::GetOffsetId() {
  return m_offset != nullptr ? m_offset->ObjectId() : nullptr;
}

Kx::Status KxMirrorSurface::SetOffset(int t, double v) {
  if (m_offset == nullptr) return Kx::Success;
  Interval scratch = InfiniteTimeInterval;
  // The real records its own undo and its change message invalidates this surface.
  if (v != m_offset->GetReal(t, scratch)) m_offset->SetReal(t, v, Kx::EditGeometry);
  return Kx::Success;
}

void KxMirrorSurface::MirrorPlane(int t, Interval& valid, TqGePoint3d& point, TqGeVector3d& normal,
                                  TqGeVector3d* inPlane) {
  const TqGeMatrix3d frame = m_transform != nullptr ? m_transform->GetTransform(t, valid) : TqGeMatrix3d();
  const double d = m_offset != nullptr ? m_offset->GetReal(t, valid) : 0.0;
  KxMirrorPlane(frame, m_axis, d, point, normal, inPlane);
}

ZqSurface* KxMirrorSurface::ComputeSurface(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  ZqSurface* input = m_input != nullptr ? m_input->GetSurface(t, own) : nullptr;
  std::unique_ptr<ZqSurface> copy(input != nullptr ? ZqSurface::Cast(input->Copy()) : nullptr);
  if (copy != nullptr) {
    TqGePoint3d point;
    TqGeVector3d normal;
    MirrorPlane(t, own, point, normal, nullptr);
    TqGeMatrix3d reflection;
    reflection.setToMirroring(TqGePlane(point, normal));
    if (copy->Transform(reflection) != ZqI::eOk) copy.reset();
  }
  valid &= own;
  return copy.release();
}

int KxMirrorSurface::IsTransformable(const KxObjectIdSet&) { return 1; }

Kx::Status KxMirrorSurface::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  if (m_input == nullptr) return Kx::Success;
  set.Add(m_input->ObjectId());
  m_input->AppendTransformAlsoIdSet(set);
  return Kx::Success;
}

Kx::Status KxMirrorSurface::SetTransform(int t, const SetXFormPacket& packet) {
  HoldForUndo(0, 0);
  if (m_transform != nullptr) m_transform->SetTransform(t, packet);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

TqGeMatrix3d KxMirrorSurface::GetTransform(int t, Interval& valid) {
  return m_transform != nullptr ? m_transform->GetTransform(t, valid) : TqGeMatrix3d();
}

void KxMirrorSurface::RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) {
  if (m_transform != nullptr) m_transform->RebaseParentFrame(oldParent, newParent);
}

TqGePoint3d KxMirrorSurface::GetGizmoCenter(int t) {
  Interval scratch = InfiniteTimeInterval;
  TqGePoint3d point;
  TqGeVector3d normal;
  MirrorPlane(t, scratch, point, normal, nullptr);
  return point;
}

PolyShape* KxMirrorSurface::GetGizmoPolyShape(int t, double size) {
  static PolyShape shape;
  Interval scratch = InfiniteTimeInterval;
  TqGePoint3d point;
  TqGeVector3d normal, inPlane;
  MirrorPlane(t, scratch, point, normal, &inPlane);
  shape.SetNumLines(0, false);
  AppendMirrorGizmoLines(point, normal, inPlane, size * kGizmoScale, &shape);
  return &shape;
}

KxUIObject* KxMirrorSurface::UIObject(int which) {
  if (which == 0) return CachedUIObject<KxUIMirrorSurface>(this);
  return KxSurface::UIObject(which);
}

int KxMirrorSurface::ReferenceSlotCount() { return KxSurface::ReferenceSlotCount() + 3; }

ReferenceTarget* KxMirrorSurface::ReferenceSlotTarget(int i) {
  const int b = KxSurface::ReferenceSlotCount();
  if (i < b) return KxSurface::ReferenceSlotTarget(i);
  if (i == b) return m_input != nullptr ? m_input->ObjectId() : nullptr;
  if (i == b + 1) return m_transform != nullptr ? m_transform->ObjectId() : nullptr;
  if (i == b + 2) return m_offset != nullptr ? m_offset->ObjectId() : nullptr;
  return nullptr;
}

void KxMirrorSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  const int b = KxSurface::ReferenceSlotCount();
  if (i < b) return KxSurface::AssignReferenceSlot(i, target);
  // Anything but the slot's kind (a damaged file) leaves the slot empty.
  if (i == b) m_input = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
  if (i == b + 1) m_transform = dynamic_cast<KxTransform*>(target);
  if (i == b + 2) m_offset = dynamic_cast<KxReal*>(target);
}

HostClassId KxMirrorSurface::ClassID() { return KxClassIdOf(Kx::KxMirrorSurfaceType); }
uint32_t KxMirrorSurface::SuperClassID() { return kKxSuperClassId; }
WStr KxMirrorSurface::ClassName() { return WStr(L"KxMirrorSurface"); }

IOResult KxMirrorSurface::Save(ISave* isave) {
  const IOResult result = KxSurface::Save(isave);
  if (result != IOResultOk) return result;
  return KxWriteInt32Chunk(isave, kKxMirrorSurfaceChunk, m_axis);
}

IOResult KxMirrorSurface::Load(ILoad* iload) {
  IOResult result = KxSurface::Load(iload);
  if (result != IOResultOk) return result;
  int32_t axis = KxMirrorX;
  result = KxReadInt32Chunk(iload, kKxMirrorSurfaceChunk, axis);
  if (result != IOResultOk) return result;
  m_axis = KxCheckedMirrorAxis(axis);
  return IOResultOk;
}

IOResult KxMirrorSurface::SaveState(ISave* isave, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxSurface::SaveState(isave, callBase);
    if (result != IOResultOk) return result;
  }
  return KxWriteInt32(isave, m_axis);
}

IOResult KxMirrorSurface::LoadState(ILoad* iload, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxSurface::LoadState(iload, callBase);
    if (result != IOResultOk) return result;
  }
  int32_t axis = KxMirrorX;
  if (KxReadInt32(iload, axis) != IOResultOk) return IOResultError;
  m_axis = KxCheckedMirrorAxis(axis);
  return IOResultOk;
}
