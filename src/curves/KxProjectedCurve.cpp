// The vector-projected curve family: the conversions of the family, the axis object, the projection
// along the axis, the placement through the axis, the gizmo line, references, identity, the trimmed
// class's hand-on of the axis and gizmo, and the class registrations.
#include "curves/KxProjectedCurve.h"

#include "core/KxAxisGizmo.h"
#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "host/ClassRegistry.h"
#include "host/PolyShape.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqISurfaceCurves.h"
#include "params/KxRay.h"

namespace {

// Projects an input curve onto a surface along the direction of an axis ray that the curve creates
// for itself. The shared rebuild fetches both kernel geometries and clamps the seed, then calls
// Project, which adds the axis direction and its validity. A transform of the curve goes to the
// axis and invalidates the result, so the next rebuild reads the new direction. The gizmo takes
// its direction from the same axis but its position from the input curve. The trimmed class holds
// no axis and forwards these calls to its input.
constexpr int kAxisStringId = 23;
// Half the gizmo line's length, as a fraction of the size asked.
constexpr double kGizmoHalfLength = 0.4;

ReferenceTarget* MakeLoadingWholeProjectedCurve() { return new KxWholeProjectedCurve(); }
ReferenceTarget* MakeLoadingTrimmedProjectedCurve() { return new KxTrimmedProjectedCurve(); }

// The ids must stay the ones ClassID and SuperClassID return, since a saved object is matched to
// its creator through them.
struct ProjectedCurveRegistration {
  ProjectedCurveRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxWholeProjectedCurveType), kKxSuperClassId,
                            &MakeLoadingWholeProjectedCurve);
    ClassRegistry::Register(KxClassIdOf(Kx::KxTrimmedProjectedCurveType), kKxSuperClassId,
                            &MakeLoadingTrimmedProjectedCurve);
  }
};
const ProjectedCurveRegistration g_projectedCurveRegistration;

}  // namespace

// --- KxProjectedCurve --------------------------------------------------------------------------------

ReferenceTarget* KxProjectedCurve::ConvertToSurfaceCVCurve(int t, int cvCount) {
  // InputSurface is virtual, so this one body serves the whole curve with its own surface and the
  // trimmed curve with its input's.
  return CreateSurfaceCVCurve(t, cvCount, InputSurface(), 1);
}

ReferenceTarget* KxProjectedCurve::ConvertToSurfaceFitPointCurve(int t, int pointCount) {
  return CreateSurfaceFitPointCurve(t, pointCount, InputSurface(), 1);
}

// --- KxWholeProjectedCurve ---------------------------------------------------------------------------

KxWholeProjectedCurve::KxWholeProjectedCurve() = default;

// The default seed is in raw surface parameters, not fractions. On a u range of 2 to 4, the first
// rebuild clamps 0.5 to 2.
KxWholeProjectedCurve::KxWholeProjectedCurve(KxModel* model, KxCurve* curve, KxSurface* surface,
                                             const TqGeRay3d& ray)
    : KxWholeProjectedCurve(model, curve, surface, TqGePoint2d(0.5, 0.5), ray) {}

KxWholeProjectedCurve::KxWholeProjectedCurve(KxModel* model, KxCurve* curve, KxSurface* surface,
                                             TqGePoint2d seed, const TqGeRay3d& ray)
    : Base(model, KxCurveRegistrationCode(Kx::KxWholeProjectedCurveType), curve, surface, seed) {
  const wchar_t* name = GetString(kAxisStringId);
  auto* axis = new KxRay(model, name != nullptr ? name : L"Axis", ray, SetXFormPacket(), TqGeMatrix3d());
  // Set here and not in Base, because Base knows only slots 0 and 1 and m_axis is initialized
  // after Base has run.
  ReplaceReferenceAndNotify(kAxisSlot, axis);
}

// The copy shares the axis until its references are remapped; before that, SetTransform on either
// curve moves both.
KxWholeProjectedCurve::KxWholeProjectedCurve(const KxWholeProjectedCurve& other)
    : Base(other), m_axis(other.m_axis) {}

KxRuntimeTypeable* KxWholeProjectedCurve::Copy() const { return new KxWholeProjectedCurve(*this); }

ReferenceTarget* KxWholeProjectedCurve::GetTransformId() {
  return m_axis != nullptr ? m_axis->ObjectId() : nullptr;
}

ZqCurve* KxWholeProjectedCurve::Project(int t, const ZqSurface* s, const ZqCurve* g, const TqGePoint2d& seed,
                                        Interval& own) {
  if (m_axis == nullptr) return nullptr;
  // Only the direction counts, so sliding the axis without turning it gives the same curve.
  // Reading it before the kernel call narrows own even when the projection misses, so the null
  // result expires when the axis changes.
  const TqGeVector3d direction = m_axis->GetRay(t, own).direction();
  ZqCurve* result = nullptr;
  // The kernel's code is not passed on: no curve is the answer for every miss.
  if (ZqI::ProjectCurveToSurfaceAlongVector(s, g, direction, seed, result) != ZqI::eOk) {
    delete result;
    result = nullptr;
  }
  return result;
}

Kx::Status KxWholeProjectedCurve::SetTransform(int t, const SetXFormPacket& packet) {
  // The undo record has to come before the axis moves, or it would capture the new state. Without
  // an axis the call still records, invalidates and succeeds.
  HoldForUndo(0, 0);
  if (m_axis != nullptr) m_axis->SetTransform(t, packet);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

TqGeMatrix3d KxWholeProjectedCurve::GetTransform(int t, Interval& valid) {
  // Without an axis, valid is left as it came in.
  return m_axis != nullptr ? m_axis->GetTransform(t, valid) : TqGeMatrix3d();
}

TqGeRay3d KxWholeProjectedCurve::GizmoRay(int t) {
  Interval scratch = InfiniteTimeInterval;
  TqGeRay3d ray = m_axis != nullptr ? m_axis->GetRay(t, scratch) : TqGeRay3d();
  // The middle is that of the input curve's parameter range, not of its length or of the projected
  // result. If the input is missing, cannot be built or cannot be evaluated, the ray keeps the
  // axis's own point.
  ZqCurve* g = m_input != nullptr ? m_input->GetCurve(t, scratch) : nullptr;
  TqGePoint3d middle;
  if (g != nullptr && g->Evaluate(KxProjectionCore::MiddleParameter(g), middle) == ZqI::eOk)
    ray.set(middle, ray.direction());
  return ray;
}

TqGePoint3d KxWholeProjectedCurve::GetGizmoCenter(int t) { return GizmoRay(t).pointOnLine(); }

PolyShape* KxWholeProjectedCurve::GetGizmoPolyShape(int t, double size) {
  static PolyShape shape;
  // A size of 10 gives a half length of 4, so the line is 8 long.
  return KxAxisGizmoShape(GizmoRay(t), kGizmoHalfLength * size, shape);
}

ReferenceTarget* KxWholeProjectedCurve::ReferenceSlotTarget(int i) {
  if (i == kAxisSlot) return m_axis != nullptr ? m_axis->ObjectId() : nullptr;
  return Base::ReferenceSlotTarget(i);
}

void KxWholeProjectedCurve::AssignReferenceSlot(int i, ReferenceTarget* target) {
  // Anything but a ray in the axis slot (a damaged file) leaves it empty.
  if (i == kAxisSlot) m_axis = dynamic_cast<KxRay*>(target);
  // Base ignores slot 2, so passing every slot on does not disturb the axis.
  Base::AssignReferenceSlot(i, target);
}

HostClassId KxWholeProjectedCurve::ClassID() { return KxClassIdOf(Kx::KxWholeProjectedCurveType); }
uint32_t KxWholeProjectedCurve::SuperClassID() { return kKxSuperClassId; }
WStr KxWholeProjectedCurve::ClassName() { return WStr(L"KxWholeProjectedCurve"); }

// --- KxTrimmedProjectedCurve -------------------------------------------------------------------------

KxTrimmedProjectedCurve::KxTrimmedProjectedCurve() = default;
KxTrimmedProjectedCurve::KxTrimmedProjectedCurve(KxModel* model, KxCurve* input) : Base(model, input) {}
KxTrimmedProjectedCurve::KxTrimmedProjectedCurve(const KxTrimmedProjectedCurve& other) : Base(other) {}

ReferenceTarget* KxTrimmedProjectedCurve::GetTransformId() {
  return OnInput(&KxProjectedCurve::GetTransformId, nullptr);
}

Kx::Status KxTrimmedProjectedCurve::SetTransform(int t, const SetXFormPacket& packet) {
  // Falls back to Success, unlike the seed and surface setters of the trimmed base, which fall
  // back to Failure.
  return OnInput(&KxProjectedCurve::SetTransform, Kx::Success, t, packet);
}

TqGeMatrix3d KxTrimmedProjectedCurve::GetTransform(int t, Interval& valid) {
  return OnInput(&KxProjectedCurve::GetTransform, TqGeMatrix3d(), t, valid);
}

TqGePoint3d KxTrimmedProjectedCurve::GetGizmoCenter(int t) {
  // The centre comes from the untrimmed input, so changing the trim does not shift the gizmo.
  return OnInput(&KxProjectedCurve::GetGizmoCenter, TqGePoint3d(), t);
}

PolyShape* KxTrimmedProjectedCurve::GetGizmoPolyShape(int t, double size) {
  return OnInput(&KxProjectedCurve::GetGizmoPolyShape, nullptr, t, size);
}

HostClassId KxTrimmedProjectedCurve::ClassID() { return KxClassIdOf(Kx::KxTrimmedProjectedCurveType); }
uint32_t KxTrimmedProjectedCurve::SuperClassID() { return kKxSuperClassId; }
WStr KxTrimmedProjectedCurve::ClassName() { return WStr(L"KxTrimmedProjectedCurve"); }
