// The mirror axis table and the mirror-plane gizmo lines.
#include "curves/KxMirrorAxis.h"

#include <initializer_list>

#include "geom/TqGeContext.h"
#include "geom/TqGeMatrix3d.h"
#include "host/PolyShape.h"

namespace {

Point3 ToPoint3(const TqGePoint3d& p) {
  return Point3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

// Each call adds one open poly-line, so a closed outline has to repeat its first point at the end
// of the list.
void AppendLine(PolyShape* shape, std::initializer_list<TqGePoint3d> points) {
  PolyLine line;
  for (const TqGePoint3d& p : points) line.Append(PolyPt(ToPoint3(p)));
  shape->Append(line);
}

}  // namespace

// The range test relies on the enum values running from 0 to 5 without gaps.
bool KxIsMirrorAxis(int32_t axis) { return axis >= KxMirrorX && axis <= KxMirrorZX; }

KxMirrorAxis KxCheckedMirrorAxis(int32_t axis) {
  return KxIsMirrorAxis(axis) ? static_cast<KxMirrorAxis>(axis) : KxMirrorX;
}

// For perpendicular unit axes a two-axis sum has length about 1.414, so a caller that measures
// along it must normalise it first.
TqGeVector3d KxMirrorNormal(int32_t axis, const TqGeVector3d& x, const TqGeVector3d& y,
                            const TqGeVector3d& z) {
  switch (axis) {
    case KxMirrorX:
      return x;
    case KxMirrorY:
      return y;
    case KxMirrorZ:
      return z;
    case KxMirrorXY:
      return x + y;
    case KxMirrorYZ:
      return y + z;
    case KxMirrorZX:
      return z + x;
    default:
      return TqGeVector3d(0.0, 0.0, 0.0);
  }
}

// With perpendicular axes, each direction is at right angles to the normal KxMirrorNormal gives
// for the same axis: z, for instance, to x + y.
TqGeVector3d KxMirrorInPlaneDirection(int32_t axis, const TqGeVector3d& x, const TqGeVector3d& y,
                                      const TqGeVector3d& z) {
  switch (axis) {
    case KxMirrorX:
      return y;
    case KxMirrorY:
    case KxMirrorZ:
    case KxMirrorYZ:
      return x;
    case KxMirrorXY:
      return z;
    case KxMirrorZX:
      return y;
    default:
      return TqGeVector3d(0.0, 0.0, 0.0);
  }
}

void KxMirrorPlane(const TqGeMatrix3d& frame, int32_t axis, double d, TqGePoint3d& point,
                   TqGeVector3d& normal, TqGeVector3d* inPlane) {
  TqGePoint3d origin;
  TqGeVector3d x, y, z;
  frame.getCoordSystem(origin, x, y, z);
  normal = KxMirrorNormal(axis, x, y, z);
  // The offset is a distance along the plane's direction, whatever the length of the axes' sum.
  if (!normal.normalize(TqGeContext::gTol)) normal = TqGeVector3d(0.0, 0.0, 0.0);
  // For X+Y in an unrotated, unscaled frame, d = 10 moves the point by about (7.07, 7.07, 0). A
  // zero normal leaves it at the origin whatever d is.
  point = origin + normal * d;
  if (inPlane != nullptr) {
    *inPlane = KxMirrorInPlaneDirection(axis, x, y, z);
    if (!inPlane->normalize(TqGeContext::gTol)) *inPlane = TqGeVector3d(0.0, 0.0, 0.0);
  }
}

void AppendMirrorGizmoLines(const TqGePoint3d& p, const TqGeVector3d& n, TqGeVector3d u, double s,
                            PolyShape* shape) {
  if (shape == nullptr) return;
  // With n and u perpendicular unit vectors, v is a unit vector too, which keeps the outline
  // square.
  const TqGeVector3d v = n.crossProduct(u);
  const double a = 2.2 * s;
  const double b = 1.2 * s;
  // The arrow strokes end at 1.98 s, which is 0.22 s short of the tip at 2.2 s.
  const double c = 0.9 * 2.2 * s;
  const double e = 0.1 * s;
  const TqGePoint3d tipPlus = p + n * a;
  const TqGePoint3d tipMinus = p - n * a;
  AppendLine(shape, {tipPlus, tipMinus});
  // Neighbouring corners differ in the sign of just one of u and v, so the line follows the sides
  // and not the diagonals.
  AppendLine(shape, {p + (u + v) * b, p + (u - v) * b, p + (-u - v) * b, p + (-u + v) * b, p + (u + v) * b});
  const TqGeVector3d spread[4] = {u + v, u - v, -u - v, -u + v};
  const TqGePoint3d basePlus = p + n * c;
  const TqGePoint3d baseMinus = p - n * c;
  for (const TqGeVector3d& w : spread) AppendLine(shape, {tipPlus, basePlus + w * e});
  for (const TqGeVector3d& w : spread) AppendLine(shape, {tipMinus, baseMinus + w * e});
}
