// KxMirrorAxis: which plane a mirror reflects in, chosen in the frame of the mirror's own transform,
// and the gizmo poly-lines that show a mirror plane. Mirror curves and mirror surfaces share both.
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "geom/TqGePoint3d.h"
#include "geom/TqGeVector3d.h"

class PolyShape;
class TqGeMatrix3d;

// The plane normal by axis: one axis of the frame, or the sum of two. Stored and saved as int32.
enum KxMirrorAxis : int32_t {
  KxMirrorX = 0,
  KxMirrorY = 1,
  KxMirrorZ = 2,
  KxMirrorXY = 3,
  KxMirrorYZ = 4,
  KxMirrorZX = 5,
};

// Whether axis is one of the six axes.
KX_API bool KxIsMirrorAxis(int32_t axis);
// axis when it is one of the six, else KxMirrorX (what a damaged file or snapshot is read as).
KX_API KxMirrorAxis KxCheckedMirrorAxis(int32_t axis);
// The plane normal of axis in the frame of axes x, y, z, as the sum the axis names (not normalised);
// the zero vector for a value outside the six.
KX_API TqGeVector3d KxMirrorNormal(int32_t axis, const TqGeVector3d& x, const TqGeVector3d& y,
                                   const TqGeVector3d& z);
// The in-plane direction the gizmo's square is aligned to: X -> Y, Y -> X, Z -> X, X+Y -> Z, Y+Z -> X,
// Z+X -> Y; the zero vector for a value outside the six.
KX_API TqGeVector3d KxMirrorInPlaneDirection(int32_t axis, const TqGeVector3d& x, const TqGeVector3d& y,
                                             const TqGeVector3d& z);

// The mirror plane of axis in frame, moved d along its unit normal from the frame's origin: its point
// and unit normal (zero for an axis outside the six or a frame whose axes cancel), and when inPlane is
// given the unit in-plane direction of the gizmo's square.
KX_API void KxMirrorPlane(const TqGeMatrix3d& frame, int32_t axis, double d, TqGePoint3d& point,
                          TqGeVector3d& normal, TqGeVector3d* inPlane);

// Appends ten poly-lines showing the plane through p with unit normal n to shape: the normal line from
// p + 2.2 s n to p - 2.2 s n, the square of half-side 1.2 s in the plane (along u and n x u, closed
// by repeating its first point), and four arrow strokes at each end of the normal line. u is a unit
// direction in the plane; s the gizmo's scale.
KX_API void AppendMirrorGizmoLines(const TqGePoint3d& p, const TqGeVector3d& n, TqGeVector3d u, double s,
                                   PolyShape* shape);
