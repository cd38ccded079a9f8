// KxMirrorSurface: construction with the auto-created transform and offset, the rebuild that reflects
// a copy of the input in the mirror plane, the axis and offset setters, the placement calls, the plane
// gizmo, references, chunks, snapshot and the class registration.
#include "surfaces/KxMirrorSurface.h"

#include <memory>

#include "core/KxClassIds.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "geom/TqGeMatrix3d.h"
#include "host/ClassRegistry.h"
#include "host/PolyShape.h"
#include "host/SetXFormPacket.h"
#include "host/Streams.h"
#include "kernel/ZqSurface.h"
#include "params/KxReal.h"
#include "params/KxTransform.h"
#include "ui/KxUIMirrorSurface.h"

namespace {

// Produces a reflected copy of another surface, rebuilt whenever it is asked for at a time its
// last validity does not cover. The input, transform and offset come in through the reference
// slots, in the constructor as well as on load and undo, while the axis is the one value this
// class writes itself. The plane object combines transform, axis and offset, and both the build
// and the gizmo ask it, so what is drawn agrees with what is built. Setters change one of these
// parts and leave the new geometry to the next ComputeSurface.
ReferenceTarget* MakeLoadingMirrorSurface() { return new KxMirrorSurface(); }

// The static instance below runs this constructor when the library is loaded, so the host can make
// an empty surface by class id and then fill it from chunks and references.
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
  // The own slots follow the base class's: if that had four, the input would be slot 4, the
  // transform 5 and the offset 6. Each call ends in AssignReferenceSlot, which is what fills
  // m_input and m_plane.
  const int b = KxSurface::ReferenceSlotCount();
  if (input != nullptr) ReplaceReferenceAndNotify(b, input->ObjectId());
  ReplaceReferenceAndNotify(b + 1, KxMirrorPlacement::NewTransform(model, packet));
  ReplaceReferenceAndNotify(b + 2, KxMirrorPlacement::NewOffset(model, offset));
  m_plane.axis = KxCheckedMirrorAxis(axis);
}

KxMirrorSurface::KxMirrorSurface(const KxMirrorSurface& other)
    : KxSurface(other), m_input(other.m_input), m_plane(other.m_plane) {}

KxMirrorSurface& KxMirrorSurface::operator=(const KxMirrorSurface& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  m_input = other.m_input;
  m_plane = other.m_plane;
  return *this;
}

KxRuntimeTypeable* KxMirrorSurface::Copy() const { return new KxMirrorSurface(*this); }

Kx::Status KxMirrorSurface::SetInputSurface(KxSurface* s) {
  // The base class's call does the dependency check, the undo record and the invalidation; a null
  // surface empties the slot.
  return SetInputReference(KxSurface::ReferenceSlotCount(), s != nullptr ? s->ObjectId() : nullptr);
}

ReferenceTarget* KxMirrorSurface::GetTransformId() { return m_plane.TransformId(); }

Kx::Status KxMirrorSurface::SetAxis(KxMirrorAxis axis) {
  // Any other value has no plane normal: the reflection would be degenerate.
  if (!KxIsMirrorAxis(axis)) return Kx::Failure;
  // The undo record comes before the change because the snapshot holds the axis: taken afterwards,
  // it would restore the new value.
  HoldForUndo(0, 0);
  m_plane.axis = axis;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

double KxMirrorSurface::GetOffset(int t) { return KxRealValue(m_plane.offset, t); }

ReferenceTarget* KxMirrorSurface::GetOffsetId() { return m_plane.OffsetId(); }

Kx::Status KxMirrorSurface::SetOffset(int t, double v) {
  // The real records its own undo and its change message invalidates this surface; a value it
  // refuses (not a number) is a failure, not a success that stored nothing.
  return KxSetRealIfChanged(m_plane.offset, t, v);
}

ZqSurface* KxMirrorSurface::ComputeSurface(int t, Interval& valid) {
  // The validity is gathered apart and merged into the caller's at the end, on failure too, so a
  // null result lasts no longer than the inputs that led to it.
  Interval own = InfiniteTimeInterval;
  ZqSurface* input = m_input != nullptr ? m_input->GetSurface(t, own) : nullptr;
  // The reflection changes a kernel surface in place, so it is done on a copy; the input's own
  // surface must stay as it is.
  std::unique_ptr<ZqSurface> copy(input != nullptr ? ZqSurface::Cast(input->Copy()) : nullptr);
  // A copy the kernel could not reflect is dropped, so an unreflected surface is never handed out
  // as the mirror. Reflection also narrows own by the transform and the offset.
  if (copy != nullptr && copy->Transform(m_plane.Reflection(t, own)) != ZqI::eOk) copy.reset();
  valid &= own;
  return copy.release();
}

// The answer is 1 whatever the set holds, and even when there is no transform.
int KxMirrorSurface::IsTransformable(const KxObjectIdSet&) { return 1; }

Kx::Status KxMirrorSurface::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  if (m_input == nullptr) return Kx::Success;
  set.Add(m_input->ObjectId());
  // The input adds what it depends on in turn, so a chain of mirrors collects every surface down
  // to the first.
  m_input->AppendTransformAlsoIdSet(set);
  return Kx::Success;
}

Kx::Status KxMirrorSurface::SetTransform(int t, const SetXFormPacket& packet) {
  HoldForUndo(0, 0);
  if (m_plane.transform != nullptr) m_plane.transform->SetTransform(t, packet);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

TqGeMatrix3d KxMirrorSurface::GetTransform(int t, Interval& valid) { return m_plane.Transform(t, valid); }

void KxMirrorSurface::RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) {
  // Just the plane's transform is rebased here; no undo record or invalidation is made at this
  // level.
  if (m_plane.transform != nullptr) m_plane.transform->RebaseParentFrame(oldParent, newParent);
}

TqGePoint3d KxMirrorSurface::GetGizmoCenter(int t) { return m_plane.GizmoCenter(t); }

PolyShape* KxMirrorSurface::GetGizmoPolyShape(int t, double size) {
  static PolyShape shape;
  return m_plane.GizmoShape(t, size, shape);
}

KxUIObject* KxMirrorSurface::UIObject(int which) {
  if (which == 0) return CachedUIObject<KxUIMirrorSurface>(this);
  return KxSurface::UIObject(which);
}

// The 3 must agree with the offsets b, b + 1 and b + 2 used by the two slot methods below.
int KxMirrorSurface::ReferenceSlotCount() { return KxSurface::ReferenceSlotCount() + 3; }

ReferenceTarget* KxMirrorSurface::ReferenceSlotTarget(int i) {
  const int b = KxSurface::ReferenceSlotCount();
  if (i < b) return KxSurface::ReferenceSlotTarget(i);
  if (i == b) return m_input != nullptr ? m_input->ObjectId() : nullptr;
  if (i == b + 1) return m_plane.TransformId();
  if (i == b + 2) return m_plane.OffsetId();
  return nullptr;
}

void KxMirrorSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  const int b = KxSurface::ReferenceSlotCount();
  if (i < b) return KxSurface::AssignReferenceSlot(i, target);
  // Anything but the slot's kind (a damaged file) leaves the slot empty.
  if (i == b) m_input = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
  // A null target gives a null cast as well, so clearing a slot and refusing a wrong kind take the
  // same path.
  if (i == b + 1) m_plane.transform = dynamic_cast<KxTransform*>(target);
  if (i == b + 2) m_plane.offset = dynamic_cast<KxReal*>(target);
}

HostClassId KxMirrorSurface::ClassID() { return KxClassIdOf(Kx::KxMirrorSurfaceType); }
uint32_t KxMirrorSurface::SuperClassID() { return kKxSuperClassId; }
WStr KxMirrorSurface::ClassName() { return WStr(L"KxMirrorSurface"); }

IOResult KxMirrorSurface::Save(ISave* isave) {
  const IOResult result = KxSurface::Save(isave);
  if (result != IOResultOk) return result;
  // The three inputs are not in the chunk: they are references, and only the axis needs storing.
  return KxWriteInt32Chunk(isave, kKxMirrorSurfaceChunk, m_plane.axis);
}

IOResult KxMirrorSurface::Load(ILoad* iload) {
  const IOResult result = KxSurface::Load(iload);
  return result != IOResultOk ? result : m_plane.LoadAxis(iload, kKxMirrorSurfaceChunk);
}

IOResult KxMirrorSurface::SaveState(ISave* isave, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxSurface::SaveState(isave, callBase);
    if (result != IOResultOk) return result;
  }
  // The snapshot has no chunk marks, so LoadState has to read the same values in the same order
  // and with the same callBase.
  return KxWriteInt32(isave, m_plane.axis);
}

IOResult KxMirrorSurface::LoadState(ILoad* iload, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxSurface::LoadState(iload, callBase);
    if (result != IOResultOk) return result;
  }
  return m_plane.LoadAxisState(iload);
}
