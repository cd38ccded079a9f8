// KxProfileSweepSurface: the extrude and lathe surfaces' shared layout: construction with the axis,
// the profile, start and parameter operations, the placement calls, the axis gizmo, references and the
// undo snapshot.
#include "surfaces/KxProfileSweepSurface.h"

#include <cmath>

#include "core/KxAxisGizmo.h"
#include "core/KxGetString.h"
#include "core/KxValueIo.h"
#include "curves/KxCurve.h"
#include "geom/TqGeLinearEnt3d.h"
#include "host/PolyShape.h"
#include "host/SetXFormPacket.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"
#include "params/KxRay.h"
#include "params/KxReal.h"

namespace {

constexpr int kAxisStringId = 23;
// Half the gizmo line's length per unit of the size the viewport asks for.
constexpr double kGizmoHalfLength = 0.4;

}  // namespace

KxProfileSweepSurface::KxProfileSweepSurface(KxModel* model, Kx::Types type, KxCurve* profile)
    : KxSurface(model, type) {
  // Only the first of the three own slots is filled here, and only for a non-null profile. The
  // parameter and axis slots, one and two further on, stay null until the setters below are
  // called.
  if (profile != nullptr) ReplaceReferenceAndNotify(KxSurface::ReferenceSlotCount(), profile->ObjectId());
}

KxProfileSweepSurface::KxProfileSweepSurface(const KxProfileSweepSurface& other)
    : KxSurface(other),
      m_profile(other.m_profile),
      m_parameter(other.m_parameter),
      m_axis(other.m_axis),
      m_start(other.m_start) {}

void KxProfileSweepSurface::AssignSweepFrom(const KxProfileSweepSurface& other) {
  // The copy constructor's counterpart: the surface part first, then the three pointers and the
  // start as they are, with no reference notification.
  if (this == &other) return;
  KxSurface::AssignFrom(other, 1);
  m_profile = other.m_profile;
  m_parameter = other.m_parameter;
  m_axis = other.m_axis;
  m_start = other.m_start;
}

KxRay* KxProfileSweepSurface::NewAxis(KxModel* model, const SetXFormPacket& packet,
                                      const TqGeMatrix3d& matrix) {
  const wchar_t* name = GetString(kAxisStringId);
  const TqGeRay3d zAxis(TqGePoint3d(0.0, 0.0, 0.0), TqGeVector3d(0.0, 0.0, 1.0));
  return new KxRay(model, name != nullptr ? name : L"Axis", zAxis, packet, matrix);
}

void KxProfileSweepSurface::SetParameterReference(KxReal* parameter) {
  ReplaceReferenceAndNotify(KxSurface::ReferenceSlotCount() + 1,
                            parameter != nullptr ? parameter->ObjectId() : nullptr);
}

void KxProfileSweepSurface::SetAxisReference(KxRay* axis) {
  ReplaceReferenceAndNotify(KxSurface::ReferenceSlotCount() + 2,
                            axis != nullptr ? axis->ObjectId() : nullptr);
}

Kx::Status KxProfileSweepSurface::SetInputCurve(KxCurve* curve) {
  return SetInputReference(KxSurface::ReferenceSlotCount(), curve != nullptr ? curve->ObjectId() : nullptr);
}

Kx::Status KxProfileSweepSurface::SetInputStartParameter(double p) {
  // A NaN would pass the clamp and reach the kernel as the seam.
  if (!std::isfinite(p)) return Kx::Failure;
  // Held before m_start changes, since the undo snapshot contains the start and would otherwise
  // record the new value.
  HoldForUndo(0, 0);
  // Values outside the range are pulled to the nearer end: -0.2 becomes 0 and 1.3 becomes 1.
  m_start = p < 0.0 ? 0.0 : p > 1.0 ? 1.0 : p;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

void KxProfileSweepSurface::SetLoadedStart(double p) {
  // Unlike SetInputStartParameter, this replaces a bad value instead of refusing it, and it
  // neither records undo nor invalidates. The finite test comes first, so positive infinity gives
  // 0, not 1.
  m_start = !std::isfinite(p) ? 0.0 : p < 0.0 ? 0.0 : p > 1.0 ? 1.0 : p;
}

ReferenceTarget* KxProfileSweepSurface::GetTransformId() {
  return m_axis != nullptr ? m_axis->ObjectId() : nullptr;
}

KxObjectIdSet KxProfileSweepSurface::InputCurveSet() {
  KxObjectIdSet set(0, 19);
  if (m_profile != nullptr) set.Add(m_profile->ObjectId());
  return set;
}

double KxProfileSweepSurface::ParameterAt(int t, Interval& valid) {
  // Without a parameter object the interval is left as it came, because the constant 0 sets no
  // limit on it.
  return m_parameter != nullptr ? m_parameter->GetReal(t, valid) : 0.0;
}

Kx::Status KxProfileSweepSurface::SetParameter(int t, double v) {
  // Tested before the finite check, so without a parameter object even a NaN answers Success.
  if (m_parameter == nullptr) return Kx::Success;
  // The parameter refuses such a value: no undo step and no rebuild for nothing.
  if (!std::isfinite(v)) return Kx::Failure;
  Interval scratch = InfiniteTimeInterval;
  // The comparison is exact, with no tolerance; any difference, however small, makes an undo step
  // and a rebuild. The interval is needed only for the call and is dropped.
  if (v == m_parameter->GetReal(t, scratch)) return Kx::Success;
  HoldForUndo(0, 0);
  m_parameter->SetReal(t, v, Kx::EditGeometry);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

ZqCurve* KxProfileSweepSurface::ProfileAt(int t, Interval& valid, double& start) {
  ZqCurve* g = m_profile != nullptr ? m_profile->GetCurve(t, valid) : nullptr;
  if (g == nullptr) return nullptr;
  double c0 = 0.0, c1 = 0.0;
  // A curve whose range cannot be read counts as no profile. On either null return start is not
  // written, so callers must test the result before using it.
  if (g->ParameterRange(c0, c1) != ZqI::eOk) return nullptr;
  // Maps the stored fraction linearly onto the curve's own range: for a range of 2 to 6, a start
  // of 0.25 gives 3. Keeping a fraction lets the seam follow a profile whose range changes.
  start = c0 + (c1 - c0) * m_start;
  return g;
}

int KxProfileSweepSurface::IsTransformable(const KxObjectIdSet&) { return 1; }

Kx::Status KxProfileSweepSurface::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  if (m_profile == nullptr) return Kx::Success;
  set.Add(m_profile->ObjectId());
  // Adding the profile alone is not enough: it is asked in turn for whatever it moves with. The
  // status of that call is ignored.
  m_profile->AppendTransformAlsoIdSet(set);
  return Kx::Success;
}

Kx::Status KxProfileSweepSurface::SetTransform(int t, const SetXFormPacket& packet) {
  // The undo record comes before the axis moves. Record and invalidation happen even when there is
  // no axis to move.
  HoldForUndo(0, 0);
  if (m_axis != nullptr) m_axis->SetTransform(t, packet);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

TqGeMatrix3d KxProfileSweepSurface::GetTransform(int t, Interval& valid) {
  return m_axis != nullptr ? m_axis->GetTransform(t, valid) : TqGeMatrix3d();
}

TqGePoint3d KxProfileSweepSurface::GetGizmoCenter(int t) {
  Interval scratch = InfiniteTimeInterval;
  return m_axis != nullptr ? m_axis->GetRay(t, scratch).pointOnLine() : TqGePoint3d();
}

PolyShape* KxProfileSweepSurface::GetGizmoPolyShape(int t, double size) {
  Interval scratch = InfiniteTimeInterval;
  const TqGeRay3d ray = m_axis != nullptr ? m_axis->GetRay(t, scratch) : TqGeRay3d();
  return KxAxisGizmoShape(ray, kGizmoHalfLength * size, GizmoShape());
}

// Must agree with the three slots handled below, in the order profile, parameter, axis.
int KxProfileSweepSurface::ReferenceSlotCount() { return KxSurface::ReferenceSlotCount() + 3; }

ReferenceTarget* KxProfileSweepSurface::ReferenceSlotTarget(int i) {
  const int b = KxSurface::ReferenceSlotCount();
  if (i < b) return KxSurface::ReferenceSlotTarget(i);
  if (i == b) return m_profile != nullptr ? m_profile->ObjectId() : nullptr;
  if (i == b + 1) return m_parameter != nullptr ? m_parameter->ObjectId() : nullptr;
  if (i == b + 2) return m_axis != nullptr ? m_axis->ObjectId() : nullptr;
  return nullptr;
}

void KxProfileSweepSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  const int b = KxSurface::ReferenceSlotCount();
  if (i < b) return KxSurface::AssignReferenceSlot(i, target);
  // Anything but the slot's kind (a damaged file) leaves the slot empty.
  if (i == b) m_profile = KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
  if (i == b + 1) m_parameter = dynamic_cast<KxReal*>(target);
  if (i == b + 2) m_axis = dynamic_cast<KxRay*>(target);
}

IOResult KxProfileSweepSurface::SaveState(ISave* isave, BOOL callBase) {
  if (callBase) {
    // The surface part has to come first, because LoadState reads in the same order. A failure
    // here stops before the start is written.
    const IOResult result = KxSurface::SaveState(isave, callBase);
    if (result != IOResultOk) return result;
  }
  // The start is the only own value in the snapshot; the profile, parameter and axis pointers are
  // not written here.
  return KxWriteRaw(isave, m_start);
}

IOResult KxProfileSweepSurface::LoadState(ILoad* iload, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxSurface::LoadState(iload, callBase);
    if (result != IOResultOk) return result;
  }
  // Read into a local, so a failed read leaves m_start as it was. A value that does arrive still
  // passes through SetLoadedStart, which keeps the range rule for damaged data.
  double start = 0.0;
  if (KxReadRaw(iload, start) != IOResultOk) return IOResultError;
  SetLoadedStart(start);
  return IOResultOk;
}
