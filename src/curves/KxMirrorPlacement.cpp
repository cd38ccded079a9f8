// KxMirrorPlacement: the mirrors' auto-created transform and offset, the plane and its reflection, the
// plane gizmo and the axis's reading from chunks and snapshots.
#include "curves/KxMirrorPlacement.h"

#include "core/KxGetString.h"
#include "core/KxValueIo.h"
#include "geom/TqGePlane.h"
#include "host/PolyShape.h"
#include "params/KxReal.h"
#include "params/KxTransform.h"

namespace {

// Turns a transform, an axis and an offset into a mirror plane at a given time, and from it the
// reflection matrix and the gizmo. Reflection, GizmoCenter and GizmoShape all get their plane from
// Plane, so the gizmo shows the plane the geometry is reflected in. The static makers supply the
// two parameter objects, and the loaders replace only the axis.
constexpr int kTransformStringId = 16;
constexpr int kOffsetStringId = 26;
// The gizmo's scale per unit of the size the viewport asks for: the single-precision 0.1 the gizmo
// has always been drawn at.
constexpr double kGizmoScale = static_cast<double>(0.1f);

}  // namespace

// The name comes from the string resources; the literal stands in when the lookup gives null.
KxTransform* KxMirrorPlacement::NewTransform(KxModel* model, const SetXFormPacket& packet) {
  const wchar_t* name = GetString(kTransformStringId);
  return new KxTransform(model, name != nullptr ? name : L"Transform", packet);
}

KxReal* KxMirrorPlacement::NewOffset(KxModel* model, double d) {
  const wchar_t* name = GetString(kOffsetStringId);
  return new KxReal(model, name != nullptr ? name : L"Offset", d, 1);
}

ReferenceTarget* KxMirrorPlacement::TransformId() const {
  return transform != nullptr ? transform->ObjectId() : nullptr;
}

ReferenceTarget* KxMirrorPlacement::OffsetId() const {
  return offset != nullptr ? offset->ObjectId() : nullptr;
}

TqGeMatrix3d KxMirrorPlacement::Transform(int t, Interval& valid) const {
  return transform != nullptr ? transform->GetTransform(t, valid) : TqGeMatrix3d();
}

// Both reads narrow the same interval, so it ends up covering only times at which frame and
// distance both hold.
void KxMirrorPlacement::Plane(int t, Interval& valid, TqGePoint3d& point, TqGeVector3d& normal,
                              TqGeVector3d* inPlane) const {
  const TqGeMatrix3d frame = Transform(t, valid);
  const double d = offset != nullptr ? offset->GetReal(t, valid) : 0.0;
  KxMirrorPlane(frame, axis, d, point, normal, inPlane);
}

// With an identity transform, a normal along x and an offset of 5, the plane is x = 5 and the
// point (2, 0, 0) goes to (8, 0, 0).
TqGeMatrix3d KxMirrorPlacement::Reflection(int t, Interval& valid) const {
  TqGePoint3d point;
  TqGeVector3d normal;
  Plane(t, valid, point, normal, nullptr);
  TqGeMatrix3d reflection;
  reflection.setToMirroring(TqGePlane(point, normal));
  return reflection;
}

TqGePoint3d KxMirrorPlacement::GizmoCenter(int t) const {
  // Plane needs an interval to narrow; the gizmo has no use for it, so it is dropped.
  Interval scratch = InfiniteTimeInterval;
  TqGePoint3d point;
  TqGeVector3d normal;
  Plane(t, scratch, point, normal, nullptr);
  return point;
}

PolyShape* KxMirrorPlacement::GizmoShape(int t, double size, PolyShape& shape) const {
  Interval scratch = InfiniteTimeInterval;
  TqGePoint3d point;
  TqGeVector3d normal, inPlane;
  Plane(t, scratch, point, normal, &inPlane);
  // The caller reuses one shape and the lines are appended, so without this reset each redraw
  // would add to the previous ones.
  shape.SetNumLines(0, false);
  // A size of 50 gives a scale of about 5.
  AppendMirrorGizmoLines(point, normal, inPlane, size * kGizmoScale, &shape);
  return &shape;
}

IOResult KxMirrorPlacement::LoadAxis(ILoad* iload, unsigned short id) {
  int32_t read = KxMirrorX;
  const IOResult result = KxReadInt32Chunk(iload, id, read);
  if (result != IOResultOk) return result;
  axis = KxCheckedMirrorAxis(read);
  return IOResultOk;
}

// Turns every read failure into IOResultError, while LoadAxis returns the chunk reader's own
// result.
IOResult KxMirrorPlacement::LoadAxisState(ILoad* iload) {
  int32_t read = KxMirrorX;
  if (KxReadInt32(iload, read) != IOResultOk) return IOResultError;
  axis = KxCheckedMirrorAxis(read);
  return IOResultOk;
}
