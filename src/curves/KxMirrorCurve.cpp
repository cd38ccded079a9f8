// The mirror curve family: construction with the auto-created transform and offset, the mirror plane
// and the rebuild that reflects the input in it, the axis and offset setters, the placement calls, the
// plane gizmo, references, chunks and snapshot, the trimmed class's hand-on, and the class
// registrations.
#include "curves/KxMirrorCurve.h"

#include <memory>

#include "core/KxClassIds.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "geom/TqGeMatrix3d.h"
#include "host/ClassRegistry.h"
#include "host/PolyShape.h"
#include "host/SetXFormPacket.h"
#include "host/Streams.h"
#include "kernel/ZqICurves.h"
#include "params/KxReal.h"
#include "params/KxTransform.h"

namespace {

// Produces a reflected copy of another curve and keeps it tied to its three references: input,
// transform and offset. ComputeCurve takes the input's kernel curve at a time, converts it to a CV
// curve and applies the reflection that m_plane works out for the same time, so the setters only
// change state and invalidate. The placement calls act on the plane's transform, not on the input.
// The trimmed class holds no mirror state; each family call goes through OnInput to the curve
// under the trim, with a fallback answer. Both classes are registered during static initialisation
// with factories that make empty objects for loading.
ReferenceTarget* MakeLoadingWholeMirrorCurve() { return new KxWholeMirrorCurve(); }
ReferenceTarget* MakeLoadingTrimmedMirrorCurve() { return new KxTrimmedMirrorCurve(); }

struct MirrorCurveRegistration {
  MirrorCurveRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxWholeMirrorCurveType), kKxSuperClassId,
                            &MakeLoadingWholeMirrorCurve);
    ClassRegistry::Register(KxClassIdOf(Kx::KxTrimmedMirrorCurveType), kKxSuperClassId,
                            &MakeLoadingTrimmedMirrorCurve);
  }
};
// The constructor does the work, before main or while the library loads. Initialisation order
// across source files is not fixed, so Register must not depend on another file's globals being
// ready.
const MirrorCurveRegistration g_mirrorCurveRegistration;

}  // namespace

// --- KxWholeMirrorCurve ------------------------------------------------------------------------------

KxWholeMirrorCurve::KxWholeMirrorCurve() = default;

KxWholeMirrorCurve::KxWholeMirrorCurve(KxModel* model, KxCurve* input, const SetXFormPacket& packet,
                                       KxMirrorAxis axis, double offset)
    : Base(model, KxCurveRegistrationCode(Kx::KxWholeMirrorCurveType)) {
  // The slots are filled through ReplaceReferenceAndNotify, not by writing the members as the copy
  // constructor does. A null input leaves slot 0 empty, and the curve then computes to null.
  if (input != nullptr) ReplaceReferenceAndNotify(kInputSlot, input->ObjectId());
  ReplaceReferenceAndNotify(kTransformSlot, KxMirrorPlacement::NewTransform(model, packet));
  ReplaceReferenceAndNotify(kOffsetSlot, KxMirrorPlacement::NewOffset(model, offset));
  // The axis is plain data, not a reference, so it is written directly. A bad value is replaced
  // here, whereas SetAxis refuses it.
  m_plane.axis = KxCheckedMirrorAxis(axis);
}

KxWholeMirrorCurve::KxWholeMirrorCurve(const KxWholeMirrorCurve& other)
    : Base(other), m_input(other.m_input), m_plane(other.m_plane) {}

// The source's input, transform and offset pointers are taken over as they are, so both curves
// name the same objects until the references are re-pointed. Nothing is cloned here.
KxWholeMirrorCurve& KxWholeMirrorCurve::operator=(const KxWholeMirrorCurve& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  m_input = other.m_input;
  m_plane = other.m_plane;
  return *this;
}

KxRuntimeTypeable* KxWholeMirrorCurve::Copy() const { return new KxWholeMirrorCurve(*this); }

Kx::Status KxWholeMirrorCurve::SetInputCurve(KxCurve* curve) { return SetInputReference(kInputSlot, curve); }

ReferenceTarget* KxWholeMirrorCurve::GetTransformId() { return m_plane.TransformId(); }

Kx::Status KxWholeMirrorCurve::SetOffset(int t, double v) { return KxSetRealIfChanged(m_plane.offset, t, v); }

double KxWholeMirrorCurve::GetOffset(int t) { return KxRealValue(m_plane.offset, t); }

ReferenceTarget* KxWholeMirrorCurve::GetOffsetId() { return m_plane.OffsetId(); }

Kx::Status KxWholeMirrorCurve::SetAxis(KxMirrorAxis axis) {
  // Any other value has no plane normal: the reflection would be degenerate.
  if (!KxIsMirrorAxis(axis)) return Kx::Failure;
  // The undo hold comes before the write because the snapshot stores m_plane.axis; held
  // afterwards, it would record the new axis. Unlike SetOffset, setting the present axis again
  // still records and invalidates.
  HoldForUndo(0, 0);
  m_plane.axis = axis;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

ZqCurve* KxWholeMirrorCurve::ComputeCurve(int t, Interval& valid) {
  // Starts unlimited and is narrowed by what the result depends on: first the input, then, if
  // there is a curve to reflect, the transform and offset.
  Interval own = InfiniteTimeInterval;
  ZqCurve* g = m_input != nullptr ? m_input->GetCurve(t, own) : nullptr;
  // The conversion gives a separate curve, so the reflection below never alters g, which stays
  // with the input and is not deleted here.
  std::unique_ptr<ZqCurve> copy(g != nullptr ? ZqI::CreateCVCurveFromCurve(*g) : nullptr);
  // A failed transform drops the copy, so the caller gets null rather than an unreflected curve.
  if (copy != nullptr && copy->Transform(m_plane.Reflection(t, own)) != ZqI::eOk) copy.reset();
  // The curve keeps its own interval, while the caller's is only intersected. With own 20 to 60
  // and valid 0 to 40, the curve stores 20 to 60 and the caller is left with 20 to 40. This
  // happens for a null result too.
  SetValidity(own);
  valid &= own;
  // Ownership passes to the caller.
  return copy.release();
}

int KxWholeMirrorCurve::IsTransformable(const KxObjectIdSet&) { return 1; }

// Answers 0, where the offset and normal-projected curves answer 1: this curve has a transform of
// its own that SetTransform can move.
int KxWholeMirrorCurve::ImplicitTransform(const KxObjectIdSet&) { return 0; }

// Adds the input first and then lets it add its own dependencies, so a chain of curves is gathered
// down to its root. Without an input the set stays as it was.
Kx::Status KxWholeMirrorCurve::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  if (m_input == nullptr) return Kx::Success;
  set.Add(m_input->ObjectId());
  m_input->AppendTransformAlsoIdSet(set);
  return Kx::Success;
}

// Moves the mirror plane; the input stays where it is. Without a transform nothing moves, yet the
// answer is still Success.
Kx::Status KxWholeMirrorCurve::SetTransform(int t, const SetXFormPacket& packet) {
  if (m_plane.transform != nullptr) m_plane.transform->SetTransform(t, packet);
  return Kx::Success;
}

TqGeMatrix3d KxWholeMirrorCurve::GetTransform(int t, Interval& valid) { return m_plane.Transform(t, valid); }

void KxWholeMirrorCurve::RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) {
  if (m_plane.transform != nullptr) m_plane.transform->RebaseParentFrame(oldParent, newParent);
}

TqGePoint3d KxWholeMirrorCurve::GetGizmoCenter(int t) { return m_plane.GizmoCenter(t); }

PolyShape* KxWholeMirrorCurve::GetGizmoPolyShape(int t, double size) {
  static PolyShape shape;
  return m_plane.GizmoShape(t, size, shape);
}

// Slot numbers here and in AssignReferenceSlot must agree, as one reads what the other stores.
ReferenceTarget* KxWholeMirrorCurve::ReferenceSlotTarget(int i) {
  if (i == kInputSlot) return m_input != nullptr ? m_input->ObjectId() : nullptr;
  if (i == kTransformSlot) return m_plane.TransformId();
  if (i == kOffsetSlot) return m_plane.OffsetId();
  return nullptr;
}

void KxWholeMirrorCurve::AssignReferenceSlot(int i, ReferenceTarget* target) {
  // Anything but the slot's kind (a damaged file) leaves the slot empty.
  if (i == kInputSlot) m_input = KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
  // A dynamic_cast of null gives null, so clearing a slot takes the same path as filling it.
  if (i == kTransformSlot) m_plane.transform = dynamic_cast<KxTransform*>(target);
  if (i == kOffsetSlot) m_plane.offset = dynamic_cast<KxReal*>(target);
}

HostClassId KxWholeMirrorCurve::ClassID() { return KxClassIdOf(Kx::KxWholeMirrorCurveType); }
uint32_t KxWholeMirrorCurve::SuperClassID() { return kKxSuperClassId; }
WStr KxWholeMirrorCurve::ClassName() { return WStr(L"KxWholeMirrorCurve"); }

// The base chunks come first and Load reads in the same order. A failed base write returns at
// once, so no axis chunk follows a broken curve part.
IOResult KxWholeMirrorCurve::Save(ISave* isave) {
  const IOResult result = Base::Save(isave);
  if (result != IOResultOk) return result;
  return KxWriteInt32Chunk(isave, kKxMirrorCurveChunk, m_plane.axis);
}

IOResult KxWholeMirrorCurve::Load(ILoad* iload) {
  const IOResult result = Base::Load(iload);
  return result != IOResultOk ? result : m_plane.LoadAxis(iload, kKxMirrorCurveChunk);
}

// The snapshot has no chunk id around the axis, so LoadState must read exactly what is written
// here, in this order.
IOResult KxWholeMirrorCurve::SaveState(ISave* isave, BOOL callBase) {
  const IOResult result = Base::SaveState(isave, callBase);
  if (result != IOResultOk) return result;
  return KxWriteInt32(isave, m_plane.axis);
}

IOResult KxWholeMirrorCurve::LoadState(ILoad* iload, BOOL callBase) {
  const IOResult result = Base::LoadState(iload, callBase);
  return result != IOResultOk ? result : m_plane.LoadAxisState(iload);
}

// --- KxTrimmedMirrorCurve ----------------------------------------------------------------------------

KxTrimmedMirrorCurve::KxTrimmedMirrorCurve() = default;
KxTrimmedMirrorCurve::KxTrimmedMirrorCurve(KxModel* model, KxCurve* input) : Base(model, input) {}
KxTrimmedMirrorCurve::KxTrimmedMirrorCurve(const KxTrimmedMirrorCurve& other) : Base(other) {}

// The second argument to OnInput is the fallback answer, here no curve.
KxCurve* KxTrimmedMirrorCurve::InputCurve() { return OnInput(&KxMirrorCurve::InputCurve, nullptr); }

Kx::Status KxTrimmedMirrorCurve::SetInputCurve(KxCurve* curve) {
  // The whole curve's own cycle test sees this curve too: it depends on that whole curve.
  return OnInput(&KxMirrorCurve::SetInputCurve, Kx::Failure, curve);
}

ReferenceTarget* KxTrimmedMirrorCurve::GetTransformId() {
  return OnInput(&KxMirrorCurve::GetTransformId, nullptr);
}

// Falls back to Success, whereas SetInputCurve and SetAxis fall back to Failure.
Kx::Status KxTrimmedMirrorCurve::SetOffset(int t, double v) {
  return OnInput(&KxMirrorCurve::SetOffset, Kx::Success, t, v);
}

double KxTrimmedMirrorCurve::GetOffset(int t) { return OnInput(&KxMirrorCurve::GetOffset, 0.0, t); }

ReferenceTarget* KxTrimmedMirrorCurve::GetOffsetId() { return OnInput(&KxMirrorCurve::GetOffsetId, nullptr); }

Kx::Status KxTrimmedMirrorCurve::SetAxis(KxMirrorAxis axis) {
  return OnInput(&KxMirrorCurve::SetAxis, Kx::Failure, axis);
}

// The fallback is the axis a newly made placement starts with.
KxMirrorAxis KxTrimmedMirrorCurve::GetAxis() { return OnInput(&KxMirrorCurve::GetAxis, KxMirrorX); }

Kx::Status KxTrimmedMirrorCurve::SetTransform(int t, const SetXFormPacket& packet) {
  return OnInput(&KxMirrorCurve::SetTransform, Kx::Success, t, packet);
}

TqGeMatrix3d KxTrimmedMirrorCurve::GetTransform(int t, Interval& valid) {
  return OnInput(&KxMirrorCurve::GetTransform, TqGeMatrix3d(), t, valid);
}

int KxTrimmedMirrorCurve::HasGizmo() { return OnInput(&KxMirrorCurve::HasGizmo, 0); }

TqGePoint3d KxTrimmedMirrorCurve::GetGizmoCenter(int t) {
  return OnInput(&KxMirrorCurve::GetGizmoCenter, TqGePoint3d(), t);
}

// The shape is the static one of the whole class, so a trimmed curve and its input overwrite each
// other's gizmo.
PolyShape* KxTrimmedMirrorCurve::GetGizmoPolyShape(int t, double size) {
  return OnInput(&KxMirrorCurve::GetGizmoPolyShape, nullptr, t, size);
}

HostClassId KxTrimmedMirrorCurve::ClassID() { return KxClassIdOf(Kx::KxTrimmedMirrorCurveType); }
uint32_t KxTrimmedMirrorCurve::SuperClassID() { return kKxSuperClassId; }
WStr KxTrimmedMirrorCurve::ClassName() { return WStr(L"KxTrimmedMirrorCurve"); }
